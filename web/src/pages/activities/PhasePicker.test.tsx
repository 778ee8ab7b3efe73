import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { PhasePicker } from "./PhasePicker";

const OPTIONS = [
  { id: "b", name: "Build" },
  { id: "l", name: "Launch" },
];

function Harness() {
  const [selected, setSelected] = useState<string[]>([]);
  return (
    <>
      <PhasePicker label="Phases for Design" summary={OPTIONS.filter((o) => selected.includes(o.id)).map((o) => o.name).join(", ") || "Any phase"} options={OPTIONS} selected={selected} onChange={setSelected} />
      <button type="button">Elsewhere</button>
      <output aria-label="Chosen ids">{selected.join(",")}</output>
    </>
  );
}

describe("the phase picker", () => {
  test("opens from its button, keeps choices in the options' order, and closes by Escape, Tab or a pointer elsewhere", async () => {
    const user = userEvent.setup();
    render(<Harness />);
    const button = screen.getByRole("button", { name: "Phases for Design" });
    expect(button).toHaveAttribute("aria-expanded", "false");
    expect(screen.queryByRole("group", { name: "Phases for Design" })).not.toBeInTheDocument();

    await user.click(button);
    expect(button).toHaveAttribute("aria-expanded", "true");
    await user.click(screen.getByRole("checkbox", { name: "Launch" }));
    await user.click(screen.getByRole("checkbox", { name: "Build" }));
    expect(button).toHaveAccessibleDescription("Build, Launch");
    expect(screen.getByRole("status", { name: "Chosen ids" })).toHaveTextContent("b,l");
    // Still open after choosing: several phases are chosen in one visit.
    expect(screen.getByRole("group", { name: "Phases for Design" })).toBeVisible();

    await user.keyboard("{Escape}");
    expect(button).toHaveAttribute("aria-expanded", "false");
    expect(button).toHaveFocus();

    await user.keyboard("{Enter}");
    expect(button).toHaveAttribute("aria-expanded", "true");
    await user.tab();
    expect(screen.getByRole("checkbox", { name: "Build" })).toHaveFocus();
    await user.tab();
    await user.tab();
    expect(screen.getByRole("button", { name: "Elsewhere" })).toHaveFocus();
    expect(button).toHaveAttribute("aria-expanded", "false");

    await user.click(button);
    await user.click(screen.getByRole("button", { name: "Elsewhere" }));
    expect(button).toHaveAttribute("aria-expanded", "false");
  });
});

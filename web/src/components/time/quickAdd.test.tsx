import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { QuickAddStrip } from "./QuickAddStrip";
import { useQuickAddShortcuts } from "./useQuickAddShortcuts";
import { buildQuickAddChips, type QuickAddChip } from "../../lib/time/quickAdd";
import type { Favourite } from "../../lib/time/model";

const favourite: Favourite = {
  id: "f1",
  projectId: "p1",
  projectName: "Website",
  phaseId: "ph1",
  phaseName: "Design",
  taskId: "t1",
  taskName: "Review",
  billable: true,
  defaultDurationSeconds: null,
  notes: null,
  label: "My label",
  sortOrder: 0,
  unavailableReason: null,
};
const chips = buildQuickAddChips([favourite], [
  { projectId: "p2", projectName: "Internal", phaseId: null, phaseName: null, taskId: "t2", taskName: "Admin", billable: false },
]);

function Harness({ onChip, enabled = true }: { onChip: (chip: QuickAddChip) => void; enabled?: boolean }) {
  useQuickAddShortcuts(chips, enabled, onChip);
  return (
    <>
      <QuickAddStrip chips={chips} onSelect={onChip} onSaveFavourite={() => {}} saveDisabled onManageFavourites={() => {}} />
      <label>
        Notes <input />
      </label>
    </>
  );
}

describe("quick-add strip and shortcuts", () => {
  it("names each pill by its project, phase and activity, numbers it, and offers save and manage", async () => {
    const onChip = vi.fn();
    const user = userEvent.setup();
    render(<Harness onChip={onChip} />);
    const group = screen.getByRole("group", { name: "Quick add" });
    const pills = Array.from(group.querySelectorAll(".quick-add__chip:not(.quick-add__chip--save)"));
    expect(pills.map((p) => p.getAttribute("aria-label"))).toEqual(["Website · Design · Review", "Internal · Admin"]);
    expect(screen.queryByText("My label")).not.toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Save current selection as a favourite" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Manage favourites" })).toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "Internal · Admin" }));
    expect(onChip).toHaveBeenLastCalledWith(expect.objectContaining({ key: "recent:p2||t2", ordinal: 2 }));
  });

  it("fires chip n on key n, but not while typing in a field or when disabled", async () => {
    const onChip = vi.fn();
    const user = userEvent.setup();
    const { rerender } = render(<Harness onChip={onChip} />);
    await user.keyboard("1");
    expect(onChip).toHaveBeenCalledTimes(1);
    expect(onChip.mock.calls[0]![0].key).toBe("favourite:f1");

    await user.click(screen.getByRole("textbox", { name: "Notes" }));
    await user.keyboard("2");
    expect(screen.getByRole("textbox", { name: "Notes" })).toHaveValue("2");
    expect(onChip).toHaveBeenCalledTimes(1);

    (document.activeElement as HTMLElement).blur();
    rerender(<Harness onChip={onChip} enabled={false} />);
    await user.keyboard("1");
    expect(onChip).toHaveBeenCalledTimes(1);
  });

  it("shows nothing without chips and without a save handler, and no manage button without a favourite", () => {
    const { container, rerender } = render(<QuickAddStrip chips={[]} onSelect={() => {}} onManageFavourites={() => {}} />);
    expect(container).toBeEmptyDOMElement();
    rerender(<QuickAddStrip chips={chips.slice(1)} onSelect={() => {}} onManageFavourites={() => {}} />);
    expect(screen.queryByRole("button", { name: "Manage favourites" })).not.toBeInTheDocument();
  });
});

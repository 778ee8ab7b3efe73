import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { Banner } from "./Banner";
import { Tabs } from "./Tabs";
import { KpiCard } from "./KpiCard";
import { Skeleton } from "./Skeleton";
import { FilteredEmptyState } from "./EmptyState";
import { TemplateVisibilitySelect } from "./TemplateVisibilitySelect";

describe("Tabs", () => {
  const tabs = [
    { id: "a", label: "Overview", content: <p>Overview panel</p> },
    { id: "b", label: "Budget", content: <p>Budget panel</p>, disabled: true },
    { id: "c", label: "Team", content: <p>Team panel</p> },
    { id: "d", label: "Notes", content: <p>Notes panel</p> },
  ];

  it("moves with arrows, Home and End, skipping disabled tabs and wrapping, with one tab in the tab order", async () => {
    const user = userEvent.setup();
    render(<Tabs label="Project sections" tabs={tabs} />);
    const tab = (name: string) => screen.getByRole("tab", { name });
    expect(tab("Overview")).toHaveAttribute("aria-selected", "true");
    expect(screen.getAllByRole("tabpanel")).toHaveLength(1);
    expect(screen.getByRole("tabpanel")).toHaveTextContent("Overview panel");

    await user.tab();
    expect(tab("Overview")).toHaveFocus();
    const steps: [string, string][] = [
      ["{ArrowRight}", "Team"],
      ["{ArrowDown}", "Notes"],
      ["{ArrowRight}", "Overview"],
      ["{ArrowLeft}", "Notes"],
      ["{Home}", "Overview"],
      ["{End}", "Notes"],
      ["{ArrowUp}", "Team"],
    ];
    for (const [key, expected] of steps) {
      await user.keyboard(key);
      expect(tab(expected)).toHaveFocus();
      expect(tab(expected)).toHaveAttribute("aria-selected", "true");
      expect(tab(expected)).toHaveAttribute("tabindex", "0");
      expect(screen.getByRole("tabpanel")).toHaveTextContent(`${expected} panel`);
    }
    expect(screen.getAllByRole("tab").filter((t) => t.getAttribute("tabindex") === "0")).toHaveLength(1);
  });
});

describe("small pieces", () => {
  it.each([
    ["danger", "alert"],
    ["warning", "alert"],
    ["success", "status"],
    ["info", "status"],
  ] as const)("a %s banner has the role %s and its class", (variant, role) => {
    render(<Banner variant={variant}>Saved</Banner>);
    expect(screen.getByRole(role)).toHaveClass("banner", `banner-${variant}`);
  });

  it("a banner with a dismiss action offers a Dismiss button", async () => {
    const onDismiss = vi.fn();
    render(
      <Banner variant="danger" onDismiss={onDismiss}>
        Failed to load projects
      </Banner>,
    );
    await userEvent.setup().click(screen.getByRole("button", { name: "Dismiss" }));
    expect(onDismiss).toHaveBeenCalled();
  });

  it("KPI tone classes, skeleton status and the filtered empty state", async () => {
    const { container } = render(
      <>
        <KpiCard label="Budget used" value="82%" tone="warning" />
        <KpiCard label="Hours" value="12:30" />
        <Skeleton rows={3} columns={2} />
      </>,
    );
    const cards = container.querySelectorAll(".project-kpi");
    expect(cards[0]).toHaveClass("project-kpi--warning");
    expect(cards[1]!.className).toBe("project-kpi");
    expect(screen.getByRole("status", { name: "Loading" }).querySelectorAll(".skeleton__bar")).toHaveLength(6);

    const onClear = vi.fn();
    render(<FilteredEmptyState onClear={onClear} />);
    expect(screen.getByText("No results match your filters.")).toBeInTheDocument();
    await userEvent.setup().click(screen.getByRole("button", { name: "Clear filters" }));
    expect(onClear).toHaveBeenCalled();
  });

  it("offers sharing a template only to those who may share", () => {
    const { rerender } = render(<TemplateVisibilitySelect value="personal" onChange={() => {}} canShare={false} />);
    const select = screen.getByRole("combobox", { name: "Who can use this template?" });
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual(["Only me"]);
    expect(select).toHaveAccessibleDescription("Only you can see and use it.");
    rerender(<TemplateVisibilitySelect value="shared" onChange={() => {}} canShare />);
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual(["Only me", "Everyone in the organisation"]);
    expect(select).toHaveAccessibleDescription("All organisation users can see and use it. Only admins and managers can share templates.");
  });
});

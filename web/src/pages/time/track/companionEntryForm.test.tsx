import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { todayLocal } from "../../../lib/format/dates";
import { favourite, renderTrack, serveCompanion, setupCompanionTests } from "./companionTestKit";

setupCompanionTests();

const today = todayLocal();

async function openForm() {
  const toggle = await screen.findByRole("button", { name: "Add time" });
  await waitFor(() => expect(toggle).toHaveFocus());
  expect(toggle).toHaveAttribute("aria-expanded", "false");
  await userEvent.click(toggle);
  expect(screen.getByRole("button", { name: "Close entry form" })).toHaveAttribute("aria-expanded", "true");
  const form = screen.getByRole("form", { name: "Add time" });
  expect(within(form).getByRole("combobox", { name: "Project" })).toHaveFocus();
  return within(form);
}

describe("the entry form", () => {
  it("reports problems in order, one at a time, and then records completed time, zero included", async () => {
    const service = serveCompanion({
      projects: [
        { id: "p1", name: "Acme", isActive: true },
        { id: "p2", name: "Bolt", isActive: true },
      ],
      tasks: [
        { id: "t1", name: "Build" },
        { id: "t2", name: "Design" },
      ],
      workItems: [
        { id: "w1", projectId: "p1", phaseId: null, taskTypeId: null, name: "Kick-off", wbsPath: ["Schedule WBS", "Launch", "Kick-off"], rowNumber: 2 },
      ],
    });
    renderTrack();
    const form = await openForm();
    const problem = async (text: string) => {
      await userEvent.click(form.getByRole("button", { name: "Enter time" }));
      expect(await form.findByRole("alert")).toHaveTextContent(text);
    };

    fireEvent.change(form.getByLabelText("Date"), { target: { value: "" } });
    await problem("Select a date");
    fireEvent.change(form.getByLabelText("Date"), { target: { value: "2026-12-14" } });
    await problem("Select a project");
    await userEvent.type(form.getByRole("combobox", { name: "Project" }), "acm{ArrowDown}{Enter}");
    await problem("Select a work item");
    await userEvent.selectOptions(form.getByRole("combobox", { name: "Work item" }), "Launch › Kick-off");
    await problem("Selected work item has no associated activity");
    await userEvent.selectOptions(form.getByRole("combobox", { name: "Activity" }), "Design");
    await problem("Enter hours as 5, 5:30, or 5.5");
    expect(service.creates).toEqual([]);

    await userEvent.type(form.getByRole("textbox", { name: "Duration hours" }), "0");
    await userEvent.type(form.getByRole("textbox", { name: "Notes" }), "   ");
    await userEvent.click(form.getByRole("button", { name: "Enter time" }));
    await waitFor(() => expect(service.creates).toHaveLength(1));
    expect(service.creates[0]).toMatchObject({
      project_id: "p1",
      task_id: "t2",
      phase_id: null,
      work_item_id: "w1",
      spent_date: "2026-12-14",
      hours_seconds: 0,
      notes: null,
    });
    expect(service.creates[0]!.idempotency_key).toMatch(/^[0-9a-f-]{36}$/);
    await waitFor(() => expect(screen.queryByRole("form", { name: "Add time" })).not.toBeInTheDocument());
  });

  it("chooses the only project at once, starts a timer with the typed elapsed time and focuses its stop button", async () => {
    const service = serveCompanion();
    renderTrack();
    const form = await openForm();
    expect(form.getByRole("combobox", { name: "Project" })).toHaveValue("Acme");
    expect(form.getByText("No activities assigned — showing all.")).toBeInTheDocument();
    await userEvent.selectOptions(form.getByRole("combobox", { name: "Activity" }), "Build");
    await userEvent.type(form.getByRole("textbox", { name: "Duration hours" }), "1");
    await userEvent.type(form.getByRole("textbox", { name: "Duration minutes" }), "30");
    await userEvent.type(form.getByRole("textbox", { name: "Notes" }), " Specs ");
    await userEvent.click(form.getByRole("button", { name: "Start timer instead" }));

    await waitFor(() => expect(service.starts).toHaveLength(1));
    expect(service.starts[0]).toEqual({ project_id: "p1", task_id: "t1", phase_id: null, work_item_id: null, spent_date: today, notes: "Specs", hours_seconds: 5400 });
    expect(service.creates).toEqual([]);
    const stop = await screen.findAllByRole("button", { name: "Stop timer" });
    await waitFor(() => expect(stop[0]).toHaveFocus());
    expect(within(screen.getByRole("region", { name: "Running timer" })).queryByText("Recording")).not.toBeInTheDocument();
    expect(screen.queryByRole("form", { name: "Add time" })).not.toBeInTheDocument();
  });

  it("offers the displayed favourites' projects first and moves through the list with wrap-around", async () => {
    serveCompanion({
      projects: [
        { id: "pz", name: "Zeta", isActive: true },
        { id: "pa", name: "Alpha", isActive: true },
        { id: "pm", name: "Mango", isActive: true },
      ],
      favourites: [favourite("f1", { projectId: "pm", projectName: "Mango" })],
    });
    renderTrack();
    const form = await openForm();
    const box = form.getByRole("combobox", { name: "Project" });
    const options = () => within(screen.getByRole("listbox", { name: "Projects" })).queryAllByRole("option");
    const highlighted = () => options().find((o) => o.getAttribute("aria-selected") === "true")?.textContent;

    await userEvent.keyboard("{ArrowUp}");
    expect(box).toHaveAttribute("aria-expanded", "true");
    expect(options().map((o) => o.textContent)).toEqual(["Mango", "Alpha", "Zeta"]);
    expect(highlighted()).toBe("Zeta");
    await userEvent.keyboard("{ArrowDown}");
    expect(highlighted()).toBe("Mango");
    await userEvent.keyboard("{ArrowUp}");
    expect(highlighted()).toBe("Zeta");
    // Typing shrinks the list under the highlight, which lands on the last option left.
    await userEvent.type(box, "a");
    expect(highlighted()).toBe("Zeta");
    await userEvent.type(box, "l");
    expect(options().map((o) => o.textContent)).toEqual(["Alpha"]);
    expect(highlighted()).toBe("Alpha");
    await userEvent.type(box, "x");
    expect(screen.getByText("No projects match.")).toBeInTheDocument();
    await userEvent.keyboard("{Escape}");
    expect(box).toHaveAttribute("aria-expanded", "false");

    await userEvent.clear(box);
    await userEvent.type(box, "zet");
    await userEvent.click(screen.getByRole("option", { name: "Zeta" }));
    expect(box).toHaveValue("Zeta");
    expect(box).toHaveAttribute("aria-expanded", "false");
  });

  it("prefills from assigned work: offered rows only, unavailable ones disabled, the duration cleared", async () => {
    serveCompanion({
      tasks: [
        { id: "t1", name: "Build" },
        { id: "t2", name: "Review" },
      ],
      myWork: {
        configured: true,
        reportName: "My rows",
        items: [
          { key: "r1", label: "Homepage copy", projectId: "p1", projectName: "Acme", phaseId: null, taskId: "t2", workItemId: null, notes: "Copy pass", dueDate: "2026-12-18", unavailableReason: null },
          { key: "r2", label: "Elsewhere", projectId: "p9", projectName: "Hidden", phaseId: null, taskId: "t1", workItemId: null, notes: null, dueDate: null, unavailableReason: null },
          { key: "r3", label: "Closed row", projectId: null, projectName: null, phaseId: null, taskId: null, workItemId: null, notes: null, dueDate: null, unavailableReason: "Row is complete" },
        ],
      },
    });
    renderTrack();
    const form = await openForm();
    const picker = form.getByRole("combobox", { name: "My work · My rows" });
    expect(within(picker).getAllByRole("option").map((o) => [o.textContent, (o as HTMLOptionElement).disabled])).toEqual([
      ["— prefill from assigned work —", false],
      ["Homepage copy · Acme · due 18 Dec 2026", false],
      ["Closed row — Row is complete", true],
    ]);
    await userEvent.type(form.getByRole("textbox", { name: "Duration hours" }), "2");
    await userEvent.selectOptions(picker, "r1");
    expect(form.getByRole("combobox", { name: "Activity" })).toHaveDisplayValue("Review");
    expect(form.getByRole("textbox", { name: "Notes" })).toHaveValue("Copy pass");
    expect(form.getByRole("textbox", { name: "Duration hours" })).toHaveValue("");
  });

  it("saves the choice as a favourite that goes first on display", async () => {
    const service = serveCompanion({ favourites: [favourite("f1", { label: "Old", taskId: "t1" })], tasks: [{ id: "t1", name: "Build" }, { id: "t2", name: "Test" }] });
    renderTrack();
    const form = await openForm();
    const save = form.getByRole("button", { name: "Save as favourite" });
    expect(save).toBeDisabled();
    await userEvent.selectOptions(form.getByRole("combobox", { name: "Activity" }), "Test");
    await userEvent.type(form.getByRole("textbox", { name: "Duration minutes" }), "45");
    await userEvent.click(save);
    expect(await form.findByRole("status")).toHaveTextContent("Saved as favourite.");
    expect(service.favouriteCreates).toEqual([
      { project_id: "p1", task_id: "t2", phase_id: null, default_duration_seconds: 2700, notes: null, label: "Acme · Test" },
    ]);
    await waitFor(() =>
      expect(screen.getAllByRole("button", { name: /^Start favourite/ }).map((b) => b.getAttribute("aria-label"))).toEqual([
        "Start favourite: Acme · Test",
        "Start favourite: Old",
      ]),
    );
  });
});

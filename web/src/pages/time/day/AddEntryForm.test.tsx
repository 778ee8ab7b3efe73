import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { delay, http, HttpResponse } from "msw";
import { AddEntryForm, type AddEntryFormProps } from "./AddEntryForm";
import { useEntryFormLookups } from "./useEntryFormLookups";
import { clearSession } from "../../../lib/session/session";
import { API, server, setupMswServer } from "../../../test/msw";
import { signIn } from "../../../test/fixtures";

setupMswServer();

const H = 3600;
const projects = [
  { id: "web", name: "Website", isActive: true, type: "tm", billBy: "tasks" },
  { id: "ops", name: "Operations", isActive: true, type: "tm", billBy: "tasks" },
];
const activities = [
  { id: "design", name: "Design" },
  { id: "build", name: "Development" },
  { id: "general", name: "General", isDefault: true },
];
const phases = {
  web: [
    { id: "ph-design", name: "Design phase", projectId: "web", sortOrder: 0 },
    { id: "ph-build", name: "Build phase", projectId: "web", sortOrder: 1 },
  ],
};
const workItems = [
  { id: "wi-checkout", projectId: "web", phaseId: "ph-build", taskTypeId: "build", name: "Checkout", wbsPath: ["Schedule WBS", "Build", "Checkout"], rowNumber: 7 },
  { id: "wi-home", projectId: "web", phaseId: "ph-design", taskTypeId: "design", name: "Homepage", wbsPath: ["Design", "Homepage"], rowNumber: 2 },
  { id: "wi-misc", projectId: "web", phaseId: null, taskTypeId: null, name: "Odds and ends", wbsPath: null, rowNumber: null },
];

interface Recorded {
  workItemReads: string[];
  bodies: Record<string, unknown>[];
}

function serve(budget?: (projectId: string) => Promise<Response> | Response): Recorded {
  const recorded: Recorded = { workItemReads: [], bodies: [] };
  server.use(
    http.get(`${API}/work-items`, ({ request }) => {
      const projectId = new URL(request.url).searchParams.get("project_id") ?? "";
      recorded.workItemReads.push(projectId);
      return HttpResponse.json(workItems.filter((w) => w.projectId === projectId));
    }),
    http.get(`${API}/projects/:id/budget-status`, ({ params }) =>
      budget ? budget(String(params.id)) : HttpResponse.json({ budgetBy: "none", project: { warnLevel: "none" }, assignments: [] }),
    ),
    http.post(`${API}/time-entries`, async ({ request }) => {
      const body = (await request.json()) as Record<string, unknown>;
      recorded.bodies.push(body);
      return HttpResponse.json({ id: "e1", userId: "u", projectId: body.project_id, taskId: body.task_id, spentDate: body.spent_date, hoursSeconds: body.hours_seconds, billable: true, isRunning: false }, { status: 201 });
    }),
  );
  return recorded;
}

/** The form with the page's lookups, as the Day view and the global dialog use it. */
function Harness({ readMyWork = false, ...props }: Partial<AddEntryFormProps> & { readMyWork?: boolean }) {
  const lookups = useEntryFormLookups({ workItems: true, budgets: true, cacheBudgetsByMonth: false, myWork: readMyWork });
  return (
    <AddEntryForm
      date="2026-06-09"
      projects={projects}
      activities={activities}
      phasesByProject={phases}
      assignmentsByProject={{}}
      timerRunning={false}
      onSaved={() => {}}
      onClose={() => {}}
      workItemsByProject={lookups.workItemsByProject}
      budgetStatus={lookups.budgetStatus}
      onSelectionChange={lookups.onSelectionChange}
      myWork={lookups.myWork}
      {...props}
    />
  );
}

beforeEach(() => {
  clearSession();
  signIn();
});

describe("work items in the add-entry form", () => {
  test("a project with work items requires one, which sets phase and activity, and is stored with the entry", async () => {
    const recorded = serve();
    const user = userEvent.setup();
    render(<Harness />);
    const form = screen.getByRole("form", { name: "Add entry" });
    await user.selectOptions(within(form).getByLabelText("Project"), "web");
    const picker = await within(form).findByLabelText("Work Item");
    expect(within(picker).getAllByRole("option").map((o) => o.textContent)).toEqual([
      "— select —",
      "Design › Homepage",
      "Build › Checkout",
      "Odds and ends",
    ]);
    expect(within(form).queryByLabelText("Activity")).not.toBeInTheDocument();

    await user.type(within(form).getByLabelText("Hours"), "1:30");
    await user.click(within(form).getByRole("button", { name: "Enter time" }));
    expect(await within(form).findByText("Select a work item")).toBeInTheDocument();

    // The phase filters the list; the item without an activity takes the default one.
    await user.selectOptions(within(form).getByLabelText("Phase"), "ph-build");
    expect(within(picker).getAllByRole("option").map((o) => o.textContent)).toEqual(["— select —", "Build › Checkout"]);
    await user.selectOptions(within(form).getByLabelText("Phase"), "");
    await user.selectOptions(picker, "wi-misc");
    expect(within(form).getByLabelText("Phase")).toHaveValue("");
    await user.selectOptions(picker, "wi-checkout");
    expect(within(form).getByLabelText("Phase")).toHaveValue("ph-build");
    await user.click(within(form).getByRole("button", { name: "Enter time" }));
    await waitFor(() => expect(recorded.bodies).toHaveLength(1));
    expect(recorded.bodies[0]).toMatchObject({ project_id: "web", work_item_id: "wi-checkout", phase_id: "ph-build", task_id: "build", hours_seconds: 5400 });

    // Read once per project, however often it is chosen again.
    await user.selectOptions(within(form).getByLabelText("Project"), "ops");
    expect(await within(form).findByLabelText("Activity")).toBeInTheDocument();
    await user.selectOptions(within(form).getByLabelText("Project"), "web");
    await within(form).findByLabelText("Work Item");
    expect(recorded.workItemReads).toEqual(["web", "ops"]);
  });

  test("validation names the first thing missing, in order", async () => {
    serve();
    const user = userEvent.setup();
    render(<Harness date="" />);
    const form = screen.getByRole("form", { name: "Add entry" });
    const enter = within(form).getByRole("button", { name: "Enter time" });
    await user.click(enter);
    expect(within(form).getByText("Select a date")).toBeInTheDocument();
    await user.type(within(form).getByLabelText("Date"), "2026-06-09");
    await user.click(enter);
    expect(within(form).getByText("Select a project")).toBeInTheDocument();
    await user.selectOptions(within(form).getByLabelText("Project"), "ops");
    await user.click(enter);
    expect(within(form).getByText("Select an activity")).toBeInTheDocument();
    await user.selectOptions(within(form).getByLabelText("Activity"), "design");
    await user.type(within(form).getByLabelText("Hours"), "0");
    await user.click(enter);
    expect(within(form).getByText("Enter hours as 5, 5:30, or 5.5")).toBeInTheDocument();
  });
});

describe("prefilling the add-entry form from assigned work", () => {
  const row = { projectId: null, projectName: null, phaseId: null, taskId: null, workItemId: null, notes: null, dueDate: null, unavailableReason: null };
  const report = {
    configured: true,
    reportName: "Assigned to me",
    items: [
      { ...row, key: "r1", label: "Checkout build", projectId: "web", projectName: "Website", phaseId: "ph-build", taskId: "build", workItemId: "wi-checkout", notes: "Payment step", dueDate: "2026-08-14" },
      { ...row, key: "r2", label: "Elsewhere", projectId: "hidden", projectName: "Hidden", taskId: "build" },
      { ...row, key: "r3", label: "Closed row", projectId: "ops", projectName: "Operations", taskId: "build", notes: "Done", unavailableReason: "Row is complete" },
      { ...row, key: "r4", label: "Inbox triage", taskId: "design", notes: "Triage" },
    ],
  };

  function serveReport(reply: object) {
    server.use(http.get(`${API}/smartsheet/my-work-report/items`, () => HttpResponse.json(reply)));
  }

  test("a row fills project, work item, phase, activity and notes, clears the hours, and is saved as chosen", async () => {
    const recorded = serve();
    serveReport(report);
    const user = userEvent.setup();
    render(<Harness readMyWork />);
    const form = screen.getByRole("form", { name: "Add entry" });
    const picker = await within(form).findByRole("combobox", { name: "My work · Assigned to me" });
    expect(picker).toHaveAccessibleDescription("Each row fills the fields Velmora Time can match; complete any missing fields before saving.");
    expect(within(picker).getAllByRole("option").map((o) => [o.textContent, (o as HTMLOptionElement).disabled])).toEqual([
      ["— prefill from assigned work —", false],
      ["Checkout build · Website · due 14 Aug 2026", false],
      ["Closed row · Operations — Row is complete", true],
      ["Inbox triage", false],
    ]);

    // A row without a project keeps the one already chosen.
    await user.selectOptions(within(form).getByLabelText("Project"), "ops");
    await user.type(within(form).getByLabelText("Hours"), "2:00");
    await user.selectOptions(picker, "r4");
    expect(within(form).getByLabelText("Project")).toHaveValue("ops");
    expect(within(form).getByLabelText("Activity")).toHaveValue("design");
    expect(within(form).getByLabelText("Notes")).toHaveValue("Triage");
    expect(within(form).getByLabelText("Hours")).toHaveValue("");

    await user.selectOptions(picker, "r1");
    expect(within(form).getByLabelText("Project")).toHaveValue("web");
    expect(within(form).getByLabelText("Phase")).toHaveValue("ph-build");
    expect(await within(form).findByLabelText("Work Item")).toHaveValue("wi-checkout");
    expect(within(form).getByLabelText("Notes")).toHaveValue("Payment step");
    await user.type(within(form).getByLabelText("Hours"), "1:30");
    await user.click(within(form).getByRole("button", { name: "Enter time" }));
    await waitFor(() => expect(recorded.bodies).toHaveLength(1));
    expect(recorded.bodies[0]).toMatchObject({
      project_id: "web",
      work_item_id: "wi-checkout",
      phase_id: "ph-build",
      task_id: "build",
      notes: "Payment step",
      hours_seconds: 5400,
    });
  });

  test("an unavailable row fills nothing, even when its option is forced", async () => {
    serve();
    serveReport({ ...report, reportName: null });
    const user = userEvent.setup();
    render(<Harness readMyWork />);
    const form = screen.getByRole("form", { name: "Add entry" });
    const picker = await within(form).findByRole("combobox", { name: "My work" });
    expect(within(picker).getByRole("option", { name: "Closed row · Operations — Row is complete" })).toBeDisabled();
    await user.type(within(form).getByLabelText("Hours"), "2:00");
    fireEvent.change(picker, { target: { value: "r3" } });
    expect(picker).toHaveValue("");
    expect(within(form).getByLabelText("Project")).toHaveValue("");
    expect(within(form).getByLabelText("Notes")).toHaveValue("");
    expect(within(form).getByLabelText("Hours")).toHaveValue("2:00");
  });
});

describe("budget warnings in the add-entry form", () => {
  const taskBudget = {
    budgetBy: "task_hours",
    overBudgetPct: 80,
    project: { warnLevel: "amber", dataStatus: "complete", remainingSeconds: 2 * H },
    assignments: [{ taskId: "design", phaseId: null, warnLevel: "amber", remainingSeconds: 2 * H, budgetSeconds: 10 * H }],
  };

  test("only the newest project's answer is shown, however late the older one arrives", async () => {
    let releaseWeb: () => void = () => {};
    const webHeld = new Promise<void>((resolve) => (releaseWeb = resolve));
    serve(async (projectId) => {
      if (projectId === "web") {
        await webHeld;
        return HttpResponse.json({ budgetBy: "project_hours", project: { warnLevel: "red", remainingSeconds: -H } });
      }
      return HttpResponse.json(taskBudget);
    });
    const user = userEvent.setup();
    render(<Harness />);
    const form = screen.getByRole("form", { name: "Add entry" });
    await user.selectOptions(within(form).getByLabelText("Project"), "web");
    await user.selectOptions(within(form).getByLabelText("Project"), "ops");
    expect(await within(form).findByText("Project is nearing its budget. 2:00 remaining.")).toBeInTheDocument();
    const webAnswered = new Promise<void>((resolve) =>
      server.events.on("response:mocked", ({ request }) => {
        if (new URL(request.url).pathname.includes("/projects/web/")) resolve();
      }),
    );
    releaseWeb();
    await webAnswered;
    server.events.removeAllListeners();
    // Let the client read the late answer before checking it was dropped.
    await delay(20);
    expect(within(form).queryByText(/Project is over budget/)).not.toBeInTheDocument();
    expect(within(form).getByText("Project is nearing its budget. 2:00 remaining.")).toBeInTheDocument();
  });

  test("the activity's line follows the typed hours", async () => {
    serve(() => HttpResponse.json(taskBudget));
    const user = userEvent.setup();
    render(<Harness />);
    const form = screen.getByRole("form", { name: "Add entry" });
    await user.selectOptions(within(form).getByLabelText("Project"), "ops");
    await within(form).findByText("Project is nearing its budget. 2:00 remaining.");
    expect(within(form).queryByText(/^Available:/)).not.toBeInTheDocument();
    await user.selectOptions(within(form).getByLabelText("Activity"), "design");
    const hours = within(form).getByLabelText("Hours");
    await user.type(hours, "1:00");
    const readout = within(form).getByText(/^Available:/);
    expect(readout).toHaveTextContent("Available: 1:00");
    expect(readout).toHaveClass("budget-readout--amber");
    await user.clear(hours);
    await user.type(hours, "3:00");
    expect(readout).toHaveTextContent("Available: 0:00 → over by 1:00");
    expect(readout).toHaveClass("budget-readout--red");
  });
});

describe("save as favourite from the add-entry form", () => {
  test("saves the chosen project, phase and activity with the typed duration and notes", async () => {
    serve();
    const saved: Record<string, unknown>[] = [];
    let capReached = false;
    server.use(
      http.post(`${API}/favourites`, async ({ request }) => {
        if (capReached) return HttpResponse.json({ error: "Too many", code: "FAVOURITE_CAP_EXCEEDED" }, { status: 409 });
        const body = (await request.json()) as Record<string, unknown>;
        saved.push(body);
        return HttpResponse.json({ id: "f1", projectId: "ops", projectName: "Operations", taskId: "design", taskName: "Design", billable: true, label: body.label, sortOrder: 0 });
      }),
    );
    const onFavouriteSaved = vi.fn();
    const user = userEvent.setup();
    render(<Harness onFavouriteSaved={onFavouriteSaved} />);
    const form = screen.getByRole("form", { name: "Add entry" });
    const save = within(form).getByRole("button", { name: "Save current selection as a favourite" });
    expect(save).toBeDisabled();
    await user.selectOptions(within(form).getByLabelText("Project"), "ops");
    await user.selectOptions(within(form).getByLabelText("Activity"), "design");
    await user.type(within(form).getByLabelText("Hours"), "5h");
    await user.click(save);
    expect(within(form).getByText("Enter hours as 5, 5:30, or 5.5")).toBeInTheDocument();
    expect(saved).toEqual([]);

    await user.clear(within(form).getByLabelText("Hours"));
    await user.type(within(form).getByLabelText("Hours"), "0:45");
    await user.type(within(form).getByLabelText("Notes"), "Stand-up");
    await user.click(save);
    expect(await within(form).findByText("Saved as favourite.")).toBeInTheDocument();
    expect(saved).toEqual([
      { project_id: "ops", task_id: "design", phase_id: null, default_duration_seconds: 2700, notes: "Stand-up", label: "Operations · Design" },
    ]);
    expect(onFavouriteSaved).toHaveBeenCalledWith(expect.objectContaining({ id: "f1" }));

    capReached = true;
    await user.click(save);
    expect(await within(form).findByText("You can save up to 10 favourites.")).toBeInTheDocument();
  });
});

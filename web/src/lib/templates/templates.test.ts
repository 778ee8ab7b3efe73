import type { BudgetBy } from "../projects/project";
import { emptyProjectDraft } from "../projects/wizardDrafts";
import {
  addPreparedRow,
  builderProblem,
  chooseActivity,
  emptyBuilderDraft,
  templateDefinition,
  togglePhase,
  type ActivityRow,
  type BuilderActivity,
  type BuilderDraft,
} from "./builder";
import { lastUsedLabel, setupSummary } from "./listing";
import { distinctPhaseOptions } from "../phases/distinctPhaseOptions";
import type { TemplateDefinition } from "./template";
import { allocationProblem, allocationRows, draftFromTemplate, keyForAttempt, keyOutlivesFailure } from "./templateStart";

const A = { id: "ph-a", name: "Analysis" };
const B = { id: "ph-b", name: "Build" };
const C = { id: "ph-c", name: "Close" };

const DESIGN: BuilderActivity = { id: "t-design", name: "Design", entryTypeId: "e-bill", entryTypeBillable: true, defaultHourlyRateMinor: 15050 };
const ADMIN: BuilderActivity = { id: "t-admin", name: "Admin", entryTypeId: "e-internal", entryTypeBillable: false, defaultBillable: true, defaultHourlyRateMinor: null };
const LEGACY: BuilderActivity = { id: "t-legacy", name: "Legacy", entryTypeId: null, defaultBillable: false, defaultHourlyRateMinor: 9000 };

function row(taskId: string, phaseId: string | null, budget = "", rate = ""): ActivityRow {
  return { taskId, name: taskId, phaseId, billable: true, rate, budget };
}

function draftWith(patch: Partial<BuilderDraft>): BuilderDraft {
  return { ...emptyBuilderDraft(), name: "Site", ...patch };
}

describe("the builder's phases", () => {
  test("ticking C then A stores them in that order as 0 and 1, and re-ticking changes nothing", () => {
    let draft = togglePhase(draftWith({}), C, true);
    draft = togglePhase(draft, A, true);
    draft = togglePhase(draft, C, true);
    expect(templateDefinition(draft).phases).toEqual([
      { phase_id: "ph-c", name: "Close", sort_order: 0 },
      { phase_id: "ph-a", name: "Analysis", sort_order: 1 },
    ]);
  });

  test("unticking a phase drops its activity rows and clears it from the row being prepared, nothing else", () => {
    const draft = draftWith({
      phases: [A, B],
      rows: [row("t-design", "ph-a"), row("t-design", null), row("t-admin", "ph-b")],
      prepared: { phaseId: "ph-a", taskId: "t-admin", rate: "10", budget: "", billable: false },
    });
    const after = togglePhase(draft, A, false);
    expect(after.phases).toEqual([B]);
    expect(after.rows.map((r) => [r.taskId, r.phaseId])).toEqual([
      ["t-design", null],
      ["t-admin", "ph-b"],
    ]);
    expect(after.prepared).toEqual({ phaseId: "", taskId: "t-admin", rate: "10", budget: "", billable: false });
    // A phase being prepared elsewhere is left alone.
    expect(togglePhase(draft, B, false).prepared.phaseId).toBe("ph-a");
  });
});

describe("adding activity rows", () => {
  test.each([
    ["an activity with an entry type takes its billable flag", DESIGN, true, "150.50"],
    ["a non-billable entry type wins over the legacy default", ADMIN, false, ""],
    ["without an entry type the legacy default decides", LEGACY, false, "90"],
  ])("%s and its default rate", (_, activity, billable, rate) => {
    const prepared = chooseActivity({ phaseId: "ph-a", taskId: "", rate: "1", budget: "", billable: !billable }, activity);
    expect(prepared).toEqual({ phaseId: "ph-a", taskId: activity.id, rate, budget: "", billable });
  });

  test.each([
    ["nothing chosen", { taskId: "" }, "Choose an activity to add"],
    ["the same activity for the same phase", { taskId: "t-design", phaseId: "ph-a" }, "This activity has already been added to the selected phase"],
    ["the same activity with no phase twice", { taskId: "t-admin", phaseId: "" }, "This activity has already been added to the selected phase"],
    ["an unreadable rate", { taskId: "t-design", phaseId: "", rate: "-3" }, "Enter a valid rate"],
    ["an unreadable budget", { taskId: "t-design", phaseId: "", budget: "abc" }, "Enter a valid budget"],
  ])("refuses %s", (_, prepared, message) => {
    const draft = draftWith({
      budgetBy: "task_hours",
      phases: [A],
      rows: [row("t-design", "ph-a"), row("t-admin", null)],
      prepared: { phaseId: "", rate: "", budget: "", billable: true, ...prepared },
    });
    expect(addPreparedRow(draft, [DESIGN, ADMIN])).toEqual({ ok: false, message });
  });

  test("one activity for no phase and again for phase A is two rows but one activity in the list", () => {
    let draft = draftWith({ phases: [A], prepared: { ...chooseActivity(emptyBuilderDraft().prepared, DESIGN), phaseId: "" } });
    const first = addPreparedRow(draft, [DESIGN]);
    if (!first.ok) throw new Error(first.message);
    draft = { ...first.draft, prepared: { ...chooseActivity(first.draft.prepared, DESIGN), phaseId: "ph-a" } };
    const second = addPreparedRow(draft, [DESIGN]);
    if (!second.ok) throw new Error(second.message);
    const definition = templateDefinition(second.draft);
    expect(definition.activities.map((a) => a.phase_id)).toEqual([null, "ph-a"]);
    expect(setupSummary({ definition: { ...definition, phases: [{ phase_id: "ph-a", name: "Analysis", sort_order: 0 }] } })).toBe(
      "1 phases · 1 activities · none",
    );
  });
});

describe("the stored definition", () => {
  test.each<[string, BudgetBy, string, number | null, number | null]>([
    // kind, project amount typed, project amount stored, activity budget "7.5" stored
    ["activity hours", "task_hours", "99", null, 27000],
    ["activity fees", "task_fees", "99", null, 750],
    ["project hours", "project_hours", "12.5", 45000, null],
    ["project fees", "project_fees", "1,234.56", 123456, null],
    // Person budgets live on people allocations: no project amount, no activity budget.
    ["person hours", "person_hours", "40", null, null],
    ["no budget", "none", "40", null, null],
  ])("%s: the project amount and an activity budget of 7.5", (_, budgetBy, typed, projectAmount, activityBudget) => {
    const definition = templateDefinition(draftWith({ budgetBy, budgetAmount: typed, rows: [row("t-design", null, "7.5", "0.1")] }));
    expect(definition.project.budget_amount).toBe(projectAmount);
    expect(definition.activities[0]).toMatchObject({ budget_amount: activityBudget, hourly_rate_minor: 10 });
  });

  test("pricing fields follow the type and rate source; without a budget the alert and monthly flag are dropped", () => {
    const tm = templateDefinition(draftWith({ type: "tm", billBy: "project", hourlyRate: "150", fixedFee: "900", budgetIsMonthly: true, overBudgetPct: "80" }));
    expect(tm.project).toEqual({
      type: "tm",
      bill_by: "project",
      hourly_rate_minor: 15000,
      fee_minor: null,
      budget_by: "none",
      budget_amount: null,
      budget_is_monthly: false,
      over_budget_pct: null,
      notes: null,
    });
    const fixed = templateDefinition(draftWith({ type: "fixed", billBy: "tasks", hourlyRate: "150", fixedFee: "", budgetBy: "project_fees", overBudgetPct: "85.5" }));
    expect(fixed.project).toMatchObject({ hourly_rate_minor: null, fee_minor: null, over_budget_pct: 85.5, budget_amount: null });
    expect(fixed.schema_version).toBe(1);
  });

  test.each([
    [{ name: "  " }, "Template name is required"],
    [{ type: "tm" as const, billBy: "project" as const, hourlyRate: "x" }, "Enter a valid hourly rate."],
    [{ type: "fixed" as const, fixedFee: "-1" }, "Enter a valid fixed fee."],
    [{ budgetBy: "project_hours" as const, budgetAmount: "1e3" }, "Enter a valid budget."],
    [{ budgetBy: "task_fees" as const, overBudgetPct: "101" }, "The budget alert must be between 0 and 100%."],
    // A stale project amount is not judged once the kind no longer uses it.
    [{ budgetBy: "person_hours" as const, budgetAmount: "x", overBudgetPct: "100" }, undefined],
  ])("saving %j is refused with %j", (patch, message) => {
    expect(builderProblem(draftWith(patch))).toBe(message);
  });
});

describe("the templates list", () => {
  test.each([
    [null, "Never"],
    ["2026-03-04T23:30:00Z", new Date("2026-03-04T23:30:00Z").toLocaleDateString("en-AU", { day: "numeric", month: "short", year: "numeric" })],
  ])("last used %j reads %j", (lastUsedAt, text) => {
    expect(lastUsedLabel({ lastUsedAt })).toBe(text);
  });
});

describe("catalog phases in pickers", () => {
  test("names equal ignoring case are offered once, the first kept; accents still differ", () => {
    const phases = [
      { id: "1", name: "Build" },
      { id: "2", name: "build" },
      { id: "3", name: " BUILD " },
      { id: "4", name: "Café" },
      { id: "5", name: "Cafe" },
    ];
    expect(distinctPhaseOptions(phases).map((p) => p.id)).toEqual(["1", "4", "5"]);
  });
});

describe("a start from a template", () => {
  const definition: TemplateDefinition = {
    schema_version: 1,
    project: {
      type: "tm",
      bill_by: "project",
      hourly_rate_minor: 15050,
      fee_minor: null,
      budget_by: "task_hours",
      budget_amount: 36000,
      budget_is_monthly: true,
      over_budget_pct: 80,
      notes: null,
    },
    phases: [{ phase_id: "ph-a", name: "Analysis", sort_order: 0 }],
    activities: [
      { task_id: "t-design", name: "Design", phase_id: "ph-a", billable: true, hourly_rate_minor: null, budget_amount: 27000 },
      { task_id: "t-admin", name: "Admin", phase_id: null, billable: false, hourly_rate_minor: 9005, budget_amount: null },
    ],
    require_project_manager: true,
  };

  test("fills the form from the defaults, keeping the client and the name", () => {
    const current = { ...emptyProjectDraft(), clientId: "c-1", newClientName: "x", name: "Site", fixedFee: "5", budgetAmount: "3" };
    expect(draftFromTemplate(definition, current)).toEqual({
      clientId: "c-1",
      newClientName: "x",
      name: "Site",
      type: "tm",
      billBy: "project",
      hourlyRate: "150.50",
      fixedFee: "",
      budgetBy: "task_hours",
      // Not a project-level kind: the stored amount is not shown as the project's.
      budgetAmount: "",
      overBudgetPct: "80",
      budgetIsMonthly: true,
    });
    const hours = { ...definition, project: { ...definition.project, budget_by: "project_hours" as const } };
    expect(draftFromTemplate(hours, current).budgetAmount).toBe("10");
  });

  test("its allocations become rows in hours or money, and a bad edit names the row", () => {
    const rows = allocationRows(definition);
    expect(rows).toEqual([
      { taskId: "t-design", name: "Design", phaseId: "ph-a", billable: true, rate: "", budget: "7.5" },
      { taskId: "t-admin", name: "Admin", phaseId: null, billable: false, rate: "90.05", budget: "" },
    ]);
    const names = new Map([["ph-a", "Analysis"]]);
    expect(allocationProblem(rows, "task_hours", names)).toBeUndefined();
    expect(allocationProblem([{ ...rows[0]!, budget: "lots" }, rows[1]!], "task_hours", names)).toBe("Enter a valid budget for Design (Analysis).");
    expect(allocationProblem([rows[0]!, { ...rows[1]!, rate: "-1" }], "task_hours", names)).toBe("Enter a valid rate for Admin.");
  });

  test("one key serves every attempt of a template's submission; another template starts anew", () => {
    let n = 0;
    const fresh = () => `key-${(n += 1)}`;
    const first = keyForAttempt(undefined, "tpl-1", fresh);
    expect(keyForAttempt(first, "tpl-1", fresh)).toBe(first);
    expect(keyForAttempt(first, "tpl-2", fresh)).toEqual({ templateId: "tpl-2", key: "key-2" });
  });

  test.each([
    // Outcome unknown: the project may exist, so the retry must carry the same key.
    [undefined, true],
    [500, true],
    [503, true],
    [408, true],
    // The key already made a project from another request.
    [422, true],
    // Refused outright: nothing was made.
    [400, false],
    [403, false],
    [404, false],
    [409, false],
  ])("after a failure with status %j the key is kept: %j", (status, kept) => {
    expect(keyOutlivesFailure(status)).toBe(kept);
  });
});

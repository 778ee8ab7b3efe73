import {
  activityLine,
  budgetHealthCell,
  internalBudgetLine,
  personLine,
  phaseLineFromAssignments,
  serviceLineView,
  warnLevelOf,
  type BudgetLineView,
} from "./budgetLines";

const money = (minor: number, currency: string | null) => `${currency ?? ""} ${(minor / 100).toFixed(2)}`.trim();
const cell = (line: BudgetLineView | undefined, feeMode = false) => budgetHealthCell(line, { emptyLabel: "No budget configured", feeMode, money });
const HOUR = 3600;

test.each([
  [null, 80, "none"],
  [79, 80, "none"],
  [80, 80, "amber"],
  [99, 80, "amber"],
  [100, 80, "red"],
  [100, null, "red"],
  [99, null, "none"],
  [120, null, "red"],
])("%j %% used with threshold %j is %s", (percent, threshold, level) => {
  expect(warnLevelOf(percent, threshold)).toBe(level);
});

describe("phase line from activity allocation lines", () => {
  test("one incomplete line makes the phase line incomplete and hides the remaining amount", () => {
    const line = phaseLineFromAssignments(
      [
        { budgetMinor: 10000, spentMinor: 4000, currency: "AUD", dataStatus: "complete" },
        { budgetMinor: 5000, spentMinor: 1000, currency: "AUD", dataStatus: "incomplete" },
      ],
      80,
    );
    expect(line).toMatchObject({ mode: "money", budget: 15000, spent: 5000, incomplete: true, percent: null, remaining: null, level: "none" });
    expect(cell(line, true)).toEqual({ kind: "incomplete", text: "Incomplete", known: "AUD 50.00 known spend", remaining: "Remaining budget unavailable" });
  });

  test.each([
    ["money when every line has money", [{ budgetMinor: 100, spentMinor: 80, budgetSeconds: 7200, spentSeconds: 3600 }, { budgetMinor: 100, spentMinor: 20 }], { mode: "money", budget: 200, spent: 100, percent: 50 }],
    ["hours when one lacks money", [{ budgetMinor: 100, spentMinor: 80, budgetSeconds: 7200, spentSeconds: 3600 }, { budgetSeconds: 3600, spentSeconds: 3600 }], { mode: "hours", budget: 10800, spent: 7200, percent: 67 }],
    ["no percentage for a zero budget", [{ budgetSeconds: 0, spentSeconds: 60 }], { mode: "hours", budget: 0, percent: null, remaining: 0 }],
  ])("is %s", (_, lines, expected) => {
    expect(phaseLineFromAssignments(lines, null)).toMatchObject(expected);
  });

  test("no lines give no phase line", () => {
    expect(phaseLineFromAssignments([], 80)).toBeUndefined();
  });
});

describe("budget health cell", () => {
  test.each([
    [80, 80, "amber"],
    [100, 80, "red"],
    [80, null, "none"],
    [100, null, "red"],
  ])("a line %i %% used with threshold %j is %s", (usedHours, threshold, level) => {
    const line = phaseLineFromAssignments([{ budgetSeconds: 100 * HOUR, spentSeconds: usedHours * HOUR }], threshold);
    expect(cell(line)).toMatchObject({ kind: "complete", percent: `${usedHours}%`, level, barLabel: `${usedHours}% of budget used` });
  });

  test("a member with a 10 h budget and 12 h logged is 120 %, 0.0h left and red, the bar clamped", () => {
    const line = personLine({ budgetAmount: 10 * HOUR, totalSeconds: 12 * HOUR, spentMinor: null }, "person_hours", undefined, 80);
    expect(cell(line)).toEqual({ kind: "complete", percent: "120%", usage: "12.0h of 10.0h", left: "0.0h left", width: 100, level: "red", barLabel: "120% of budget used" });
  });

  test("a fee budget seen without money reads Budget details restricted", () => {
    const line = serviceLineView({ budgetSeconds: 36000, spentSeconds: 3600, remainingSeconds: 32400, pctUsed: 10 });
    expect(cell(line, true)).toEqual({ kind: "restricted", text: "Budget details restricted" });
    expect(cell(line, false)).toMatchObject({ kind: "complete", percent: "10%", left: "9.0h left" });
  });

  test("no line shows the empty label", () => {
    expect(cell(undefined)).toEqual({ kind: "empty", text: "No budget configured" });
  });
});

describe("person line", () => {
  const member = { budgetAmount: 40 * HOUR, totalSeconds: 50 * HOUR, budgetWindowSeconds: 8 * HOUR, spentMinor: 2000 };
  test.each([
    ["monthly use counts only the budget window", member, "person_hours", undefined, { mode: "hours", spent: 8 * HOUR, percent: 20 }],
    ["without a window the total counts", { ...member, budgetWindowSeconds: undefined }, "person_hours", undefined, { spent: 50 * HOUR, percent: 125, level: "red" }],
    ["fee kinds spend money", { ...member, budgetAmount: 10000 }, "project_fees", { currency: "AUD" }, { mode: "money", spent: 2000, percent: 20, currency: "AUD" }],
    ["an incomplete project line makes a fee line incomplete", { ...member, budgetAmount: 10000 }, "task_fees", { dataStatus: "incomplete" }, { incomplete: true, percent: null }],
  ])("%s", (_, m, kind, projectLine, expected) => {
    expect(personLine(m, kind, projectLine, 80)).toMatchObject(expected);
  });

  test.each([
    ["kind none", member, "none"],
    ["no budget", { ...member, budgetAmount: null }, "person_hours"],
    ["a zero budget", { ...member, budgetAmount: 0 }, "person_hours"],
    ["fee kind without money", { ...member, spentMinor: null }, "project_fees"],
  ])("has no line with %s", (_, m, kind) => {
    expect(personLine(m, kind, undefined, 80)).toBeUndefined();
  });
});

test.each([
  ["exceeded", "red"],
  ["warning", "amber"],
  ["on_track", "none"],
])("an internal budget in state %s is %s", (state, level) => {
  const line = internalBudgetLine({ budgetId: "b", measure: "effort_hours", amount: 36000, usedAmount: 40000, remainingAmount: 0, percentUsed: 111, currency: null, state });
  expect(line).toMatchObject({ mode: "hours", level, percent: 111 });
});

test("an internal budget without an amount or id is no line", () => {
  const base = { budgetId: "b", measure: "labour_cost", amount: 100, usedAmount: 0, remainingAmount: 100, percentUsed: 0, currency: "AUD", state: "on_track" };
  expect(internalBudgetLine({ ...base, amount: null })).toBeUndefined();
  expect(internalBudgetLine({ ...base, budgetId: null })).toBeUndefined();
  expect(internalBudgetLine(base)).toMatchObject({ mode: "money", currency: "AUD" });
});

test("an activity line is the allocation line of the same activity and phase, for per-activity kinds only", () => {
  const lines = [
    { taskId: "t1", phaseId: null, budgetSeconds: 3600, spentSeconds: 0, pctUsed: 0 },
    { taskId: "t1", phaseId: "ph1", budgetSeconds: 7200, spentSeconds: 3600, pctUsed: 50 },
  ];
  expect(activityLine(lines, "task_hours", "t1", "ph1")).toMatchObject({ budget: 7200, percent: 50 });
  expect(activityLine(lines, "task_hours", "t1", null)).toMatchObject({ budget: 3600 });
  expect(activityLine(lines, "project_hours", "t1", "ph1")).toBeUndefined();
});

import { BUDGET_INCOMPLETE_TEXT, budgetReadout, projectBudgetBanner, relevantBudgetLine } from "./budgetWarnings";
import type { BudgetLine, BudgetStatus } from "./budgetApi";

const H = 3600;

describe("project budget banner", () => {
  test.each<[string, BudgetLine, { variant: string; text: string | RegExp } | undefined]>([
    ["incomplete spend wins over the level", { dataStatus: "incomplete", warnLevel: "red", remainingSeconds: -H }, { variant: "warning", text: BUDGET_INCOMPLETE_TEXT }],
    ["on track shows nothing", { dataStatus: "complete", warnLevel: "none", remainingSeconds: 5 * H }, undefined],
    ["nearing, with time left", { warnLevel: "amber", remainingSeconds: 2 * H + 30 * 60 }, { variant: "warning", text: "Project is nearing its budget. 2:30 remaining." }],
    ["over, by how much", { warnLevel: "red", remainingSeconds: -H }, { variant: "danger", text: "Project is over budget. Over by 1:00." }],
    ["over, unknown hours", { warnLevel: "red" }, { variant: "danger", text: "Project is over budget." }],
    [
      "remaining money in parentheses",
      { warnLevel: "amber", remainingSeconds: H, remainingMinor: 5000, currency: "USD" },
      { variant: "warning", text: /^Project is nearing its budget\. 1:00 remaining\. \(.*50\.00\)$/ },
    ],
  ])("%s", (_name, line, expected) => {
    const banner = projectBudgetBanner(line);
    if (!expected) return expect(banner).toBeUndefined();
    expect(banner?.variant).toBe(expected.variant);
    expect(banner?.text).toMatch(expected.text);
  });
});

describe("relevant budget line", () => {
  const design = { taskId: "t1", phaseId: null, remainingSeconds: H };
  const build = { taskId: "t1", phaseId: "ph1", remainingSeconds: 2 * H };
  const status = (budgetBy: string): BudgetStatus => ({ budgetBy, project: { warnLevel: "none" }, assignments: [design, build] });

  test.each([
    ["project_hours", "", "", "project"],
    ["project_fees", "ph1", "t1", "project"],
    ["task_hours", "ph1", "t1", "build"],
    ["task_fees", "", "t1", "design"],
    ["task_hours", "", "", "none"],
    ["person_hours", "", "t1", "none"],
    ["none", "", "t1", "none"],
  ])("%s with phase %j and activity %j counts against %s", (budgetBy, phase, activity, which) => {
    const s = status(budgetBy);
    const expected = { project: s.project, build, design, none: undefined }[which];
    expect(relevantBudgetLine(s, phase, activity)).toBe(expected);
  });
});

describe("budget readout while typing", () => {
  // 10 hours budgeted, 2 left, warning at 80 %.
  const taskLine: BudgetLine = { warnLevel: "amber", remainingSeconds: 2 * H, budgetSeconds: 10 * H };
  const input = { budgetBy: "task_hours", overBudgetPct: 80, billable: true };

  test.each<[string, BudgetLine, Partial<typeof input> & { typedSeconds: number | undefined }, object]>([
    ["1:00 leaves 1:00, 90 % used", taskLine, { typedSeconds: H }, { level: "amber", available: "1:00", overBy: undefined }],
    ["3:00 overruns by 1:00", taskLine, { typedSeconds: 3 * H }, { level: "red", available: "0:00", overBy: "1:00" }],
    ["exactly the rest is 100 %", taskLine, { typedSeconds: 2 * H }, { level: "red", available: "0:00", overBy: undefined }],
    ["unreadable hours add nothing", { ...taskLine, remainingSeconds: 5 * H }, { typedSeconds: undefined }, { level: "none", available: "5:00" }],
    ["no threshold: only 100 % warns", taskLine, { typedSeconds: H, overBudgetPct: null as unknown as number }, { level: "none" }],
    ["non-billable time does not spend a fee budget", taskLine, { typedSeconds: 3 * H, budgetBy: "task_fees", billable: false }, { level: "amber", available: "2:00" }],
    ["non-billable time still spends an hours budget", taskLine, { typedSeconds: 3 * H, billable: false }, { level: "red", overBy: "1:00" }],
    ["unknown remaining keeps the line's level", { warnLevel: "red", budgetSeconds: 10 * H }, { typedSeconds: H }, { level: "red", available: "—" }],
    ["no budget hours: no rate", { warnLevel: "amber", budgetMinor: 100000 }, { typedSeconds: H }, { level: "amber", available: "—", muted: "(no rate)" }],
    ["incomplete spend", { dataStatus: "incomplete", warnLevel: "none", remainingSeconds: H, budgetSeconds: H }, { typedSeconds: H }, { level: "amber", available: "—", muted: "(budget spend incomplete)" }],
  ])("%s", (_name, line, given, expected) => {
    expect(budgetReadout(line, { ...input, ...given })).toMatchObject(expected);
  });

  test("budget and spent money follow when known", () => {
    const readout = budgetReadout({ ...taskLine, budgetMinor: 150000, spentMinor: 120000, currency: "USD" }, { ...input, typedSeconds: 0 });
    expect(readout.money).toMatch(/^Budget .*1,500\.00 · Spent .*1,200\.00$/);
    expect(budgetReadout({ ...taskLine, budgetMinor: 150000 }, { ...input, typedSeconds: 0 }).money).toBeUndefined();
  });
});

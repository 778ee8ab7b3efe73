import { phaseBudgetBody, projectBudgetBody, readPercent, type PhaseBudgetForm, type ProjectBudgetForm } from "./budgetForms";

const form = (overrides: Partial<ProjectBudgetForm>): ProjectBudgetForm => ({ budgetBy: "project_hours", amount: "", alert: "", monthly: false, ...overrides });

test.each([
  ["10 hours alerting at 80", form({ amount: "10", alert: "80" }), { budget_by: "project_hours", budget_amount: 36000, budget_is_monthly: false, over_budget_pct: 80 }],
  ["12.5 hours monthly, no alert", form({ amount: "12.5", monthly: true }), { budget_by: "project_hours", budget_amount: 45000, budget_is_monthly: true, over_budget_pct: null }],
  ["fees in minor units", form({ budgetBy: "project_fees", amount: "1,234.56" }), { budget_by: "project_fees", budget_amount: 123456, budget_is_monthly: false, over_budget_pct: null }],
  ["a blank amount as null", form({ amount: " " }), { budget_by: "project_hours", budget_amount: null, budget_is_monthly: false, over_budget_pct: null }],
  ["no amount for per-person kinds, whatever was typed", form({ budgetBy: "person_hours", amount: "40", alert: "90" }), { budget_by: "person_hours", budget_amount: null, budget_is_monthly: false, over_budget_pct: 90 }],
  ["no amount for per-activity kinds", form({ budgetBy: "task_fees", amount: "x" }), { budget_by: "task_fees", budget_amount: null, budget_is_monthly: false, over_budget_pct: null }],
])("the project budget saves %s", (_, typed, body) => {
  expect(projectBudgetBody(typed)).toEqual({ ok: true, body });
});

test.each([
  [form({ amount: "-3" }), "Enter a valid project budget."],
  [form({ amount: "ten" }), "Enter a valid project budget."],
  [form({ amount: "10", alert: "101" }), "The project budget alert must be between 0 and 100%."],
  [form({ amount: "10", alert: "-1" }), "The project budget alert must be between 0 and 100%."],
])("the project budget refuses %j with %s", (typed, error) => {
  expect(projectBudgetBody(typed)).toEqual({ ok: false, error });
});

test.each([
  ["0", 0],
  ["100", 100],
  ["80.5", 80.5],
  ["", null],
  ["100.1", undefined],
  ["1e2", undefined],
])("percentage %j reads %j", (text, value) => {
  expect(readPercent(text)).toBe(value);
});

describe("phase budget", () => {
  const now = new Date("2026-03-04T05:06:07.000Z");
  const phaseForm = (overrides: Partial<PhaseBudgetForm>): PhaseBudgetForm => ({ measure: "effort_hours", amount: "40", alert: "80", monthly: false, ...overrides });
  const target = { scopeId: "s1", clientId: "c1", currency: "aud" };

  test("hours send a null currency even when the project has one", () => {
    expect(phaseBudgetBody(phaseForm({ monthly: true }), target, now)).toEqual({
      ok: true,
      body: { clientId: "c1", body: { scopeId: "s1", measure: "effort_hours", amount: 144000, currency: null, warningPercent: 80, resetPeriod: "monthly", effectiveFrom: "2026-03-04T05:06:07.000Z" } },
    });
  });

  test("money sends minor units in the project currency in capitals", () => {
    const built = phaseBudgetBody(phaseForm({ measure: "labour_cost", amount: "1,234.56" }), target, now);
    expect(built).toMatchObject({ ok: true, body: { body: { amount: 123456, currency: "AUD", resetPeriod: "none" } } });
  });

  test.each([
    ["no client first", phaseForm({ amount: "x", alert: "200" }), { ...target, clientId: null }, "Assign a client before setting phase budgets."],
    ["a bad amount before the alert", phaseForm({ amount: "-1", alert: "200" }), target, "Enter a valid phase budget."],
    ["a blank amount", phaseForm({ amount: "" }), target, "Enter a valid phase budget."],
    ["the alert before the currency", phaseForm({ measure: "chargeable_value", alert: "200" }), { ...target, currency: null }, "The alert threshold must be between 0 and 100%."],
    ["money without a currency", phaseForm({ measure: "chargeable_value" }), { ...target, currency: null }, "Set a project or client currency before using a money budget."],
  ])("refuses %s", (_, typed, where, error) => {
    expect(phaseBudgetBody(typed, where, now)).toEqual({ ok: false, error });
  });
});

// The project record as the Service answers it. The projects list, the New
// project dialog and the project dashboard all read projects through this one
// schema, so a member the Service adds or renames fails in one place.
import * as z from "zod/mini";

export const PROJECT_TYPES = ["tm", "fixed", "non_billable"] as const;
export const BILL_BY = ["project", "tasks", "people", "none"] as const;
export const BUDGET_BY = ["project_hours", "project_fees", "task_hours", "task_fees", "person_hours", "none"] as const;

export type ProjectType = (typeof PROJECT_TYPES)[number];
export type BillBy = (typeof BILL_BY)[number];
export type BudgetBy = (typeof BUDGET_BY)[number];

const nullableString = z.nullable(z.string());
const nullableInt = z.nullable(z.number().check(z.int()));
// Rates, fees and money budgets reach only people who may see the project's
// money; for everyone else the Service leaves them out, read here as unknown.
const withheldMoney = z._default(nullableInt, null);

export const fullProjectSchema = z.looseObject({
  id: z.string(),
  orgId: z.string(),
  clientId: nullableString,
  name: z.string(),
  code: nullableString,
  type: z.enum(PROJECT_TYPES),
  billBy: z.enum(BILL_BY),
  hourlyRateMinor: withheldMoney,
  feeMinor: withheldMoney,
  budgetBy: z.enum(BUDGET_BY),
  budgetAmount: withheldMoney,
  budgetIsMonthly: z.boolean(),
  overBudgetPct: z.nullable(z.number()),
  startsOn: nullableString,
  endsOn: nullableString,
  notes: nullableString,
  currencyOverride: nullableString,
  effectiveCurrency: nullableString,
  isActive: z.boolean(),
  archivedAt: nullableString,
  viewerIsPm: z.boolean(),
});
export type Project = z.infer<typeof fullProjectSchema>;

/** Active while not archived. */
export function isArchived(p: Pick<Project, "archivedAt">): boolean {
  return p.archivedAt !== null;
}

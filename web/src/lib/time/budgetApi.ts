// The budget use of one project, read by the entry forms to warn while typing.
import * as z from "zod/mini";
import { apiRequest } from "../api/client";

const optionalInt = z.optional(z.nullable(z.number()));

export const budgetLineSchema = z.looseObject({
  dataStatus: z.optional(z.string()),
  warnLevel: z.optional(z.string()),
  budgetSeconds: optionalInt,
  remainingSeconds: optionalInt,
  budgetMinor: optionalInt,
  remainingMinor: optionalInt,
  spentMinor: optionalInt,
  currency: z.optional(z.nullable(z.string())),
  phaseId: z.optional(z.nullable(z.string())),
  taskId: z.optional(z.nullable(z.string())),
});
export type BudgetLine = z.infer<typeof budgetLineSchema>;

export const budgetStatusSchema = z.looseObject({
  budgetBy: z.string(),
  overBudgetPct: z.optional(z.nullable(z.number())),
  project: budgetLineSchema,
  assignments: z.optional(z.array(budgetLineSchema)),
});
export type BudgetStatus = z.infer<typeof budgetStatusSchema>;

/** Budget status of a project for the month holding `on` (a date). */
export async function getBudgetStatus(projectId: string, on: string): Promise<BudgetStatus> {
  const reply = await apiRequest(`/projects/${encodeURIComponent(projectId)}/budget-status?on=${encodeURIComponent(on)}`);
  return budgetStatusSchema.parse(reply);
}

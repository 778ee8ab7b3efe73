// A new project started from a template: the New project dialog's form
// filled from the template's defaults, its activity allocations as editable
// rows, and the instantiate request built from both.
import { hoursToSeconds, minorAsAmountText, moneyToMinor, secondsAsHoursText } from "../projects/amounts";
import { isProjectLevelBudget } from "../projects/labels";
import type { ProjectDraft } from "../projects/wizardDrafts";
import { definitionActivity, isActivityBudget, type ActivityRow } from "./builder";
import type { TemplateActivity, TemplateDefinition } from "./template";

function amountText(minor: number | null): string {
  return minor === null ? "" : minorAsAmountText(minor);
}

/** The template's defaults over a fresh form; the client and the name typed so far stay. */
export function draftFromTemplate(definition: TemplateDefinition, current: ProjectDraft): ProjectDraft {
  const project = definition.project;
  const budgetAmount =
    project.budget_amount === null || !isProjectLevelBudget(project.budget_by)
      ? ""
      : project.budget_by === "project_hours"
        ? secondsAsHoursText(project.budget_amount)
        : minorAsAmountText(project.budget_amount);
  return {
    clientId: current.clientId,
    newClientName: current.newClientName,
    name: current.name,
    type: project.type,
    billBy: project.bill_by,
    hourlyRate: amountText(project.hourly_rate_minor),
    fixedFee: amountText(project.fee_minor),
    budgetBy: project.budget_by,
    budgetAmount,
    overBudgetPct: project.over_budget_pct === null ? "" : String(project.over_budget_pct),
    budgetIsMonthly: project.budget_is_monthly,
  };
}

/** The template's activity allocations as rows to edit. */
export function allocationRows(definition: TemplateDefinition): ActivityRow[] {
  const budgetBy = definition.project.budget_by;
  return definition.activities.map((activity) => ({
    taskId: activity.task_id,
    name: activity.name,
    phaseId: activity.phase_id,
    billable: activity.billable,
    rate: amountText(activity.hourly_rate_minor),
    budget:
      activity.budget_amount === null || !isActivityBudget(budgetBy)
        ? ""
        : budgetBy === "task_hours"
          ? secondsAsHoursText(activity.budget_amount)
          : minorAsAmountText(activity.budget_amount),
  }));
}

/** How a row is named in messages and in its fields' labels. */
export function rowLabel(row: Pick<ActivityRow, "name" | "phaseId">, phaseNames: ReadonlyMap<string, string>): string {
  if (row.phaseId === null) return row.name;
  return `${row.name} (${phaseNames.get(row.phaseId) ?? "Selected phase"})`;
}

/** The first allocation whose typed rate or budget cannot be read. */
export function allocationProblem(rows: readonly ActivityRow[], budgetBy: ProjectDraft["budgetBy"], phaseNames: ReadonlyMap<string, string>): string | undefined {
  for (const row of rows) {
    if (moneyToMinor(row.rate) === undefined) return `Enter a valid rate for ${rowLabel(row, phaseNames)}.`;
    if (isActivityBudget(budgetBy)) {
      const budget = budgetBy === "task_hours" ? hoursToSeconds(row.budget) : moneyToMinor(row.budget);
      if (budget === undefined) return `Enter a valid budget for ${rowLabel(row, phaseNames)}.`;
    }
  }
  return undefined;
}

export function instantiateActivities(rows: readonly ActivityRow[], budgetBy: ProjectDraft["budgetBy"]): TemplateActivity[] {
  return rows.map((row) => definitionActivity(row, budgetBy));
}

export const PROJECT_MANAGER_REQUIRED = "Select a project manager.";
export const TEMPLATE_CHANGED = "This template was changed since it was opened. Its current values are filled in: review them and create the project again.";
export const TEMPLATE_GONE = "This template is no longer available. Choose another template or start from a blank project.";

/**
 * One idempotency key serves a submission of one template until it
 * succeeds: a retry after a lost or refused answer must not make a second
 * project. Choosing another template starts a new submission.
 */
export interface SubmissionKey {
  templateId: string;
  key: string;
}

export function keyForAttempt(previous: SubmissionKey | undefined, templateId: string, fresh: () => string): SubmissionKey {
  return previous?.templateId === templateId ? previous : { templateId, key: fresh() };
}

/**
 * Whether the key must serve the next attempt too. An answer that may hide a
 * created project (no answer, a 5xx, a timeout) keeps it, and so does 422,
 * the Service's word that the key already made a project from another
 * request. A plain refusal (400, 403, 404, 409) created nothing, so the next
 * attempt, usually with the person's corrections, gets a key of its own
 * rather than one the Service may have tied to the refused request.
 */
export function keyOutlivesFailure(status: number | undefined): boolean {
  if (status === undefined) return true;
  return !(status >= 400 && status < 500) || status === 408 || status === 422;
}

// The add and edit forms of the activity and people allocation cards: their
// checks and the bodies they send. Pure.
import { hoursToSeconds, minorAsAmountText, moneyToMinor, secondsAsHoursText } from "./amounts";
import type { TaskAssignment, TaskAssignmentBody, UserAssignment, UserAssignmentBody } from "./allocationsApi";

const HOUR_KINDS: ReadonlySet<string> = new Set(["project_hours", "task_hours", "person_hours"]);

/** Allocation budgets are hours for hour kinds, money otherwise. */
export function budgetIsHours(budgetBy: string): boolean {
  return HOUR_KINDS.has(budgetBy);
}

export function readBudget(text: string, budgetBy: string): number | null | undefined {
  return budgetIsHours(budgetBy) ? hoursToSeconds(text) : moneyToMinor(text);
}

export function budgetText(amount: number | null | undefined, budgetBy: string): string {
  return budgetIsHours(budgetBy) ? secondsAsHoursText(amount) : minorAsAmountText(amount);
}

export type Built<T> = { ok: true; body: T } | { ok: false; error: string };

export interface ActivityForm {
  phaseId: string;
  taskId: string;
  billable: boolean;
  hourlyRate: string;
  budget: string;
}

export interface ActivitySetting {
  phasesAvailable: boolean;
  budgetsOn: boolean;
  /** Budgets are set per activity allocation. */
  perActivityBudget: boolean;
  budgetBy: string;
}

/** Whether the activity is already allocated in the phase (another allocation than `exceptId`). */
export function alreadyAllocated(assignments: readonly TaskAssignment[], taskId: string, phaseId: string | null, exceptId?: string): boolean {
  return assignments.some((a) => a.id !== exceptId && a.taskId === taskId && (a.phaseId ?? null) === phaseId);
}

export function activityBody(
  form: ActivityForm,
  setting: ActivitySetting,
  assignments: readonly TaskAssignment[],
  editing?: TaskAssignment,
): Built<TaskAssignmentBody> {
  if (!editing && !form.taskId) return { ok: false, error: "Activity is required" };
  const phaseId = setting.phasesAvailable && form.phaseId ? form.phaseId : null;
  const taskId = editing?.taskId ?? form.taskId;
  if (alreadyAllocated(assignments, taskId, phaseId, editing?.id)) return { ok: false, error: "This activity has already been added to the selected phase." };
  const rate = moneyToMinor(form.hourlyRate);
  if (rate === undefined) return { ok: false, error: "Enter a valid hourly rate." };
  const body: TaskAssignmentBody = { billable: form.billable, hourly_rate_minor: rate };
  if (!editing) body.task_id = form.taskId;
  if (!editing || setting.phasesAvailable) body.phase_id = phaseId;
  if (setting.budgetsOn) {
    const budget = setting.perActivityBudget ? readBudget(form.budget, setting.budgetBy) : null;
    if (budget === undefined) return { ok: false, error: "Enter a valid budget." };
    body.budget_amount = budget;
  }
  return { ok: true, body };
}

export function activityFormOf(a: TaskAssignment, budgetBy: string): ActivityForm {
  return {
    phaseId: a.phaseId ?? "",
    taskId: a.taskId,
    billable: a.billable,
    hourlyRate: minorAsAmountText(a.hourlyRateMinor),
    budget: budgetText(a.budgetAmount, budgetBy),
  };
}

export interface PersonForm {
  userId: string;
  isProjectManager: boolean;
  useDefaultRates: boolean;
  hourlyRate: string;
  costRate: string;
  budget: string;
}

export interface PersonSetting {
  canSeeCosts: boolean;
  budgetsOn: boolean;
  budgetBy: string;
}

export const EMPTY_PERSON_FORM: PersonForm = { userId: "", isProjectManager: false, useDefaultRates: true, hourlyRate: "", costRate: "", budget: "" };

/** The body of a people allocation; default rates send null rates whatever was typed. */
export function personBody(form: PersonForm, setting: PersonSetting, editing?: UserAssignment): Built<UserAssignmentBody> {
  if (!editing && !form.userId) return { ok: false, error: "Select a person" };
  const hourly = form.useDefaultRates ? null : moneyToMinor(form.hourlyRate);
  if (hourly === undefined) return { ok: false, error: "Enter a valid hourly rate." };
  const cost = form.useDefaultRates || !setting.canSeeCosts ? null : moneyToMinor(form.costRate);
  if (cost === undefined) return { ok: false, error: "Enter a valid cost rate." };
  const body: UserAssignmentBody = { is_project_manager: form.isProjectManager, use_default_rates: form.useDefaultRates, hourly_rate_minor: hourly };
  if (!editing) body.user_id = form.userId;
  if (setting.canSeeCosts) body.cost_rate_minor = cost;
  if (setting.budgetsOn) {
    const budget = readBudget(form.budget, setting.budgetBy);
    if (budget === undefined) return { ok: false, error: "Enter a valid budget." };
    body.budget_amount = budget;
  }
  return { ok: true, body };
}

export function personFormOf(a: UserAssignment, budgetBy: string): PersonForm {
  return {
    userId: a.userId,
    isProjectManager: a.isProjectManager,
    useDefaultRates: a.useDefaultRates,
    hourlyRate: minorAsAmountText(a.hourlyRateMinor),
    costRate: minorAsAmountText(a.costRateMinor),
    budget: budgetText(a.budgetAmount, budgetBy),
  };
}

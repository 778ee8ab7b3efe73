// The template builder's state and rules: the phases in the order they were
// ticked, the activity rows and the row being prepared, and the definition
// the Service stores, with typed hours and money scaled from their text.
import { hoursToSeconds, moneyToMinor } from "../projects/amounts";
import { isProjectLevelBudget } from "../projects/labels";
import { percentValue, isPercent } from "../projects/percent";
import type { BillBy, BudgetBy, ProjectType } from "../projects/project";
import type { TemplateActivity, TemplateDefinition, TemplateVisibility } from "./template";

export interface NamedPhase {
  id: string;
  name: string;
}

export interface BuilderActivity {
  id: string;
  name: string;
  entryTypeId?: string | null;
  entryTypeBillable?: boolean;
  defaultBillable?: boolean;
  defaultHourlyRateMinor?: number | null;
}

/** An activity row as typed: amounts stay text until the definition is built. */
export interface ActivityRow {
  taskId: string;
  name: string;
  phaseId: string | null;
  billable: boolean;
  rate: string;
  budget: string;
}

export interface PreparedRow {
  /** "" for no phase. */
  phaseId: string;
  /** "" until an activity is chosen. */
  taskId: string;
  rate: string;
  budget: string;
  billable: boolean;
}

export interface BuilderDraft {
  name: string;
  description: string;
  visibility: TemplateVisibility;
  type: ProjectType;
  billBy: BillBy;
  hourlyRate: string;
  fixedFee: string;
  budgetBy: BudgetBy;
  budgetAmount: string;
  overBudgetPct: string;
  budgetIsMonthly: boolean;
  /** Ticked catalog phases, in the order they were ticked. */
  phases: NamedPhase[];
  rows: ActivityRow[];
  prepared: PreparedRow;
  requireProjectManager: boolean;
}

const EMPTY_PREPARED: PreparedRow = { phaseId: "", taskId: "", rate: "", budget: "", billable: true };

export function emptyBuilderDraft(): BuilderDraft {
  return {
    name: "",
    description: "",
    visibility: "personal",
    type: "fixed",
    billBy: "project",
    hourlyRate: "",
    fixedFee: "",
    budgetBy: "none",
    budgetAmount: "",
    overBudgetPct: "",
    budgetIsMonthly: false,
    phases: [],
    rows: [],
    prepared: EMPTY_PREPARED,
    requireProjectManager: false,
  };
}

/** Budgets set on each activity row rather than once for the project. */
export function isActivityBudget(budgetBy: BudgetBy): budgetBy is "task_hours" | "task_fees" {
  return budgetBy === "task_hours" || budgetBy === "task_fees";
}

/**
 * Ticking appends the phase, so the order of ticking is the phase order.
 * Unticking also drops that phase's activity rows and clears it from the
 * row being prepared.
 */
export function togglePhase(draft: BuilderDraft, phase: NamedPhase, ticked: boolean): BuilderDraft {
  const present = draft.phases.some((p) => p.id === phase.id);
  if (ticked) return present ? draft : { ...draft, phases: [...draft.phases, phase] };
  if (!present) return draft;
  return {
    ...draft,
    phases: draft.phases.filter((p) => p.id !== phase.id),
    rows: draft.rows.filter((row) => row.phaseId !== phase.id),
    prepared: draft.prepared.phaseId === phase.id ? { ...draft.prepared, phaseId: "" } : draft.prepared,
  };
}

export function isRowAdded(rows: readonly ActivityRow[], taskId: string, phaseId: string): boolean {
  const phase = phaseId === "" ? null : phaseId;
  return rows.some((row) => row.taskId === taskId && row.phaseId === phase);
}

/** Choosing an activity takes its entry type's billable flag (else its own default) and its default rate. */
export function chooseActivity(prepared: PreparedRow, activity: BuilderActivity | undefined): PreparedRow {
  if (!activity) return { ...prepared, taskId: "" };
  const billable = activity.entryTypeId ? (activity.entryTypeBillable ?? true) : (activity.defaultBillable ?? true);
  const rate = activity.defaultHourlyRateMinor === null || activity.defaultHourlyRateMinor === undefined ? "" : minorText(activity.defaultHourlyRateMinor);
  return { ...prepared, taskId: activity.id, billable, rate };
}

function minorText(minor: number): string {
  const whole = Math.floor(minor / 100);
  const cents = minor % 100;
  return cents === 0 ? String(whole) : `${whole}.${String(cents).padStart(2, "0")}`;
}

export type AddRowResult = { ok: true; draft: BuilderDraft } | { ok: false; message: string };

/** Adds the prepared row, or says why it cannot be added. */
export function addPreparedRow(draft: BuilderDraft, activities: readonly BuilderActivity[]): AddRowResult {
  const { prepared } = draft;
  const activity = activities.find((a) => a.id === prepared.taskId);
  if (!activity) return { ok: false, message: "Choose an activity to add" };
  if (isRowAdded(draft.rows, prepared.taskId, prepared.phaseId)) {
    return { ok: false, message: "This activity has already been added to the selected phase" };
  }
  if (moneyToMinor(prepared.rate) === undefined) return { ok: false, message: "Enter a valid rate" };
  const budgetHours = draft.budgetBy === "task_hours";
  if (isActivityBudget(draft.budgetBy) && (budgetHours ? hoursToSeconds(prepared.budget) : moneyToMinor(prepared.budget)) === undefined) {
    return { ok: false, message: "Enter a valid budget" };
  }
  const row: ActivityRow = {
    taskId: activity.id,
    name: activity.name,
    phaseId: prepared.phaseId === "" ? null : prepared.phaseId,
    billable: prepared.billable,
    rate: prepared.rate.trim(),
    budget: isActivityBudget(draft.budgetBy) ? prepared.budget.trim() : "",
  };
  // The phase stays chosen, so several activities can be added to one phase in turn.
  return { ok: true, draft: { ...draft, rows: [...draft.rows, row], prepared: { ...EMPTY_PREPARED, phaseId: prepared.phaseId } } };
}

export function removeRow(draft: BuilderDraft, index: number): BuilderDraft {
  return { ...draft, rows: draft.rows.filter((_, i) => i !== index) };
}

/** The first problem that keeps the template from being saved. */
export function builderProblem(draft: BuilderDraft): string | undefined {
  if (draft.name.trim() === "") return "Template name is required";
  if (draft.type === "tm" && draft.billBy === "project" && moneyToMinor(draft.hourlyRate) === undefined) return "Enter a valid hourly rate.";
  if (draft.type === "fixed" && moneyToMinor(draft.fixedFee) === undefined) return "Enter a valid fixed fee.";
  if (isProjectLevelBudget(draft.budgetBy)) {
    const amount = draft.budgetBy === "project_hours" ? hoursToSeconds(draft.budgetAmount) : moneyToMinor(draft.budgetAmount);
    if (amount === undefined) return "Enter a valid budget.";
  }
  if (draft.budgetBy !== "none") {
    const pct = percentValue(draft.overBudgetPct);
    if (pct === undefined || (pct !== null && !isPercent(pct))) return "The budget alert must be between 0 and 100%.";
  }
  return undefined;
}

function activityBudget(row: ActivityRow, budgetBy: BudgetBy): number | null {
  if (!isActivityBudget(budgetBy)) return null;
  return (budgetBy === "task_hours" ? hoursToSeconds(row.budget) : moneyToMinor(row.budget)) ?? null;
}

export function definitionActivity(row: ActivityRow, budgetBy: BudgetBy): TemplateActivity {
  return {
    task_id: row.taskId,
    name: row.name,
    phase_id: row.phaseId,
    billable: row.billable,
    hourly_rate_minor: moneyToMinor(row.rate) ?? null,
    budget_amount: activityBudget(row, budgetBy),
  };
}

/**
 * The stored definition. Only project-level budget kinds carry a project
 * amount: activity and person kinds are budgeted on their allocations, so a
 * project amount there would be meaningless. Build only from a draft that
 * passed `builderProblem`.
 */
export function templateDefinition(draft: BuilderDraft): TemplateDefinition {
  const hasBudget = draft.budgetBy !== "none";
  const budgetAmount = isProjectLevelBudget(draft.budgetBy)
    ? ((draft.budgetBy === "project_hours" ? hoursToSeconds(draft.budgetAmount) : moneyToMinor(draft.budgetAmount)) ?? null)
    : null;
  return {
    schema_version: 1,
    project: {
      type: draft.type,
      bill_by: draft.billBy,
      hourly_rate_minor: draft.type === "tm" && draft.billBy === "project" ? (moneyToMinor(draft.hourlyRate) ?? null) : null,
      fee_minor: draft.type === "fixed" ? (moneyToMinor(draft.fixedFee) ?? null) : null,
      budget_by: draft.budgetBy,
      budget_amount: budgetAmount,
      budget_is_monthly: hasBudget && draft.budgetIsMonthly,
      over_budget_pct: hasBudget ? (percentValue(draft.overBudgetPct) ?? null) : null,
      notes: null,
    },
    phases: draft.phases.map((phase, index) => ({ phase_id: phase.id, name: phase.name, sort_order: index })),
    activities: draft.rows.map((row) => definitionActivity(row, draft.budgetBy)),
    require_project_manager: draft.requireProjectManager,
  };
}

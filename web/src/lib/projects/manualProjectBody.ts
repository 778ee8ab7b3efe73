// The body of POST /projects/manual from the wizard's drafts. The Service
// refuses unknown keys and mismatched pricing fields, so each field is sent
// only where the choices use it and null elsewhere.
import { hoursToSeconds, moneyToMinor } from "./amounts";
import { percentValue } from "./percent";
import { isProjectLevelBudget } from "./labels";
import type { BillBy, BudgetBy, ProjectType } from "./project";
import type { WizardFeatures } from "./wizardValidation";
import type { BudgetMeasure, InvoiceBy, PhaseBillBy, PhaseDraft, PricingModel, ProjectDraft, ResetPeriod } from "./wizardDrafts";

export interface ManualProjectFields {
  client_id: string | null;
  name: string;
  type: ProjectType;
  bill_by: BillBy;
  hourly_rate_minor: number | null;
  fee_minor: number | null;
  budget_by: BudgetBy;
  budget_amount: number | null;
  budget_is_monthly: boolean;
  over_budget_pct: number | null;
}

export interface ManualPhaseBudget {
  measure: BudgetMeasure;
  amount: number;
  currency: string | null;
  warning_percent: number;
  reset_period: ResetPeriod;
  effective_from: string;
}

export interface ManualPhase {
  phase_id?: string;
  name: string;
  pricing_model: PricingModel;
  bill_by: PhaseBillBy;
  invoice_by: InvoiceBy;
  effective_from: string;
  hourly_rate_minor: number | null;
  fixed_fee_minor: number | null;
  budget: ManualPhaseBudget | null;
}

export interface ManualProjectBody {
  project: ManualProjectFields;
  client_name?: string;
  phases: ManualPhase[];
}

/** The instant local midnight of an ISO date begins, as the Service takes it. */
export function localMidnightInstant(isoDate: string): string {
  const [year, month, day] = isoDate.split("-").map(Number) as [number, number, number];
  return new Date(year, month - 1, day).toISOString();
}

export interface BodyContext extends WizardFeatures {
  /** Phases are sent only when the organisation has them (and clients). */
  phases: boolean;
  currency: string;
}

function projectFields(draft: ProjectDraft, context: BodyContext): ManualProjectFields {
  const budgetBy: BudgetBy = context.budgets ? draft.budgetBy : "none";
  const hasBudget = budgetBy !== "none";
  const amount = budgetBy === "project_hours" ? hoursToSeconds(draft.budgetAmount) : moneyToMinor(draft.budgetAmount);
  return {
    client_id: context.clients && draft.clientId !== "" ? draft.clientId : null,
    name: draft.name.trim(),
    type: draft.type,
    bill_by: draft.billBy,
    hourly_rate_minor: draft.type === "tm" && draft.billBy === "project" ? (moneyToMinor(draft.hourlyRate) ?? null) : null,
    fee_minor: draft.type === "fixed" ? (moneyToMinor(draft.fixedFee) ?? null) : null,
    budget_by: budgetBy,
    budget_amount: isProjectLevelBudget(budgetBy) ? (amount ?? null) : null,
    budget_is_monthly: hasBudget && draft.budgetIsMonthly,
    over_budget_pct: hasBudget ? (percentValue(draft.overBudgetPct) ?? null) : null,
  };
}

function phaseBudget(draft: PhaseDraft, currency: string): ManualPhaseBudget | null {
  if (!draft.hasBudget) return null;
  const hours = draft.budgetMeasure === "effort_hours";
  return {
    measure: draft.budgetMeasure,
    amount: (hours ? hoursToSeconds(draft.budgetAmount) : moneyToMinor(draft.budgetAmount)) ?? 0,
    currency: hours ? null : currency,
    warning_percent: percentValue(draft.budgetWarningPercent) ?? 0,
    reset_period: draft.budgetResetPeriod,
    effective_from: localMidnightInstant(draft.budgetEffectiveFrom),
  };
}

function phaseFields(draft: PhaseDraft, context: BodyContext): ManualPhase {
  const fixed = draft.pricingModel === "fixed_fee";
  return {
    ...(draft.phaseId !== null ? { phase_id: draft.phaseId } : {}),
    name: draft.name.trim(),
    pricing_model: draft.pricingModel,
    bill_by: fixed ? "none" : draft.billBy,
    // A fixed fee is never invoiced on actual time, whatever the draft held.
    invoice_by: fixed ? (draft.invoiceBy === "upfront" ? "upfront" : "completion") : "actuals",
    effective_from: localMidnightInstant(draft.effectiveFrom),
    hourly_rate_minor: !fixed && draft.billBy === "project" ? (moneyToMinor(draft.hourlyRate) ?? null) : null,
    fixed_fee_minor: fixed ? (moneyToMinor(draft.fixedFee) ?? null) : null,
    budget: context.budgets ? phaseBudget(draft, context.currency) : null,
  };
}

/** Build only from drafts that passed the wizard's checks. */
export function manualProjectBody(project: ProjectDraft, phases: readonly PhaseDraft[], context: BodyContext): ManualProjectBody {
  const fields = projectFields(project, context);
  const newClientName = context.clients && fields.client_id === null ? project.newClientName.trim() : "";
  return {
    project: fields,
    ...(newClientName !== "" ? { client_name: newClientName } : {}),
    phases: context.phases && context.clients ? phases.map((draft) => phaseFields(draft, context)) : [],
  };
}

// The review step's words: one summary of the project and one per phase,
// from the same drafts the request is built from.
import { formatDate } from "../format/dates";
import { formatMoney } from "../format/money";
import { hoursToSeconds, moneyToMinor } from "./amounts";
import { percentValue } from "./percent";
import { BUDGET_BY_LABELS, isProjectLevelBudget, reviewBillByLabel, TYPE_LABELS } from "./labels";
import {
  BUDGET_MEASURE_LABELS,
  INVOICE_BY_LABELS,
  PRICING_MODEL_LABELS,
  type PhaseDraft,
  type ProjectDraft,
} from "./wizardDrafts";
import type { WizardFeatures } from "./wizardValidation";

export interface ReviewRow {
  label: string;
  value: string;
}

export const NOT_SET = "Not set";

/** Seconds as hours with at most two decimals: 45000 → "12.5 h". */
export function formatHoursAmount(seconds: number): string {
  return `${Number((seconds / 3600).toFixed(2))} h`;
}

function moneyOrNotSet(text: string, currency: string): string {
  const minor = moneyToMinor(text);
  return minor === null || minor === undefined ? NOT_SET : formatMoney(minor, currency);
}

function budgetScope(budgetBy: ProjectDraft["budgetBy"]): string {
  if (budgetBy === "task_hours" || budgetBy === "task_fees") return "Per activity";
  if (budgetBy === "person_hours") return "Per person";
  return "Project total";
}

function projectBudgetSummary(draft: ProjectDraft, currency: string, budgets: boolean): string {
  if (!budgets || draft.budgetBy === "none") return "No project budget";
  const parts = [budgetScope(draft.budgetBy)];
  if (isProjectLevelBudget(draft.budgetBy)) {
    const hours = draft.budgetBy === "project_hours";
    const amount = hours ? hoursToSeconds(draft.budgetAmount) : moneyToMinor(draft.budgetAmount);
    if (typeof amount === "number") parts.push(hours ? formatHoursAmount(amount) : formatMoney(amount, currency));
  } else {
    parts.push(BUDGET_BY_LABELS[draft.budgetBy]);
  }
  if (draft.budgetIsMonthly) parts.push("Monthly");
  const alert = percentValue(draft.overBudgetPct);
  if (typeof alert === "number") parts.push(`Alert at ${alert}%`);
  return parts.join(" · ");
}

export interface ReviewClient {
  /** The chosen client's name, when one is chosen. */
  chosenName: string | undefined;
}

export function projectReviewRows(
  draft: ProjectDraft,
  client: ReviewClient,
  currency: string,
  features: WizardFeatures,
): ReviewRow[] {
  const rows: ReviewRow[] = [{ label: "Project", value: draft.name.trim() }];
  if (features.clients) {
    rows.push({ label: "Client", value: client.chosenName ?? `${draft.newClientName.trim()} (new)` });
  }
  rows.push({ label: "Currency", value: currency });
  rows.push({ label: "Pricing", value: TYPE_LABELS[draft.type] });
  rows.push({ label: "Bill by", value: reviewBillByLabel(draft.billBy) });
  if (draft.type === "tm") {
    rows.push({ label: "Hourly rate", value: draft.billBy === "project" ? moneyOrNotSet(draft.hourlyRate, currency) : NOT_SET });
  } else if (draft.type === "fixed") {
    rows.push({ label: "Fixed fee", value: moneyOrNotSet(draft.fixedFee, currency) });
  }
  rows.push({ label: "Project budget", value: projectBudgetSummary(draft, currency, features.budgets) });
  return rows;
}

function phaseBudgetSummary(draft: PhaseDraft, currency: string): string {
  if (!draft.hasBudget) return "No internal budget";
  const hours = draft.budgetMeasure === "effort_hours";
  const amount = (hours ? hoursToSeconds(draft.budgetAmount) : moneyToMinor(draft.budgetAmount)) ?? 0;
  return [
    hours ? formatHoursAmount(amount) : formatMoney(amount, currency),
    BUDGET_MEASURE_LABELS[draft.budgetMeasure],
    `Alert at ${percentValue(draft.budgetWarningPercent) ?? 0}%`,
    draft.budgetResetPeriod === "monthly" ? "Monthly" : "No reset",
    `Effective ${formatDate(draft.budgetEffectiveFrom)}`,
  ].join(" · ");
}

export function phaseReviewRows(draft: PhaseDraft, currency: string, budgets: boolean): ReviewRow[] {
  const fixed = draft.pricingModel === "fixed_fee";
  const rows: ReviewRow[] = [
    { label: "Pricing", value: PRICING_MODEL_LABELS[draft.pricingModel] },
    { label: "Bill by", value: reviewBillByLabel(fixed ? "none" : draft.billBy) },
    { label: "Invoice", value: INVOICE_BY_LABELS[draft.invoiceBy] },
    fixed
      ? { label: "Fixed fee", value: moneyOrNotSet(draft.fixedFee, currency) }
      : { label: "Hourly rate", value: draft.billBy === "project" ? moneyOrNotSet(draft.hourlyRate, currency) : NOT_SET },
    { label: "Effective", value: formatDate(draft.effectiveFrom) },
  ];
  if (budgets) rows.push({ label: "Internal budget", value: phaseBudgetSummary(draft, currency) });
  return rows;
}

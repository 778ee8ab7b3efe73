// What the invoice plans card shows of a plan and the checks its editor
// runs before saving. Amounts are typed as decimal text and compared in
// minor units, so 333.33 × 3 never passes for 1,000.00.
import { minorAsAmountText, moneyToMinor } from "../projects/amounts";
import { moneyText } from "../projects/moneyText";
import type { InvoiceBy, InvoiceComponent, InvoicePlan, InvoicePlanBody } from "./invoicePlansApi";

export const INVOICE_BY_LABELS: Record<InvoiceBy, string> = {
  upfront: "One invoice upfront",
  completion: "One invoice on completion",
  milestones: "Milestone schedule",
};

export function isInvoiceBy(value: string): value is InvoiceBy {
  return value === "upfront" || value === "completion" || value === "milestones";
}

export function scopeKindLabel(scopeKind: string): string {
  return scopeKind === "project_root" ? "Project fixed fee" : "Phase fixed fee";
}

export function eligibilityLabel(state: string): string {
  if (state === "eligible") return "Ready to invoice";
  if (state === "invoiced") return "Invoiced";
  return "Planned";
}

export function sortedComponents(plan: InvoicePlan): InvoiceComponent[] {
  return [...plan.components].sort((a, b) => a.position - b.position);
}

export function milestonesOf(plan: InvoicePlan): InvoiceComponent[] {
  return sortedComponents(plan).filter((c) => c.componentKind === "milestone");
}

/** The line under a plan's fee: how its fee is invoiced. */
export function planSummary(plan: InvoicePlan): string {
  if (plan.invoiceBy === "upfront") return "One invoice upfront";
  if (plan.invoiceBy === "completion") return "One invoice on completion";
  const milestones = milestonesOf(plan);
  const allocated = milestones.reduce((sum, m) => sum + (m.amountMinor ?? 0), 0);
  const count = `${milestones.length} milestone${milestones.length === 1 ? "" : "s"}`;
  return `${count} · ${moneyText(allocated, plan.currency)} allocated`;
}

/** One row of the editor's milestone schedule. */
export interface MilestoneRow {
  key: string;
  label: string;
  amount: string;
  dueOn: string;
  /** "pending" for rows added in the editor. */
  eligibilityState: string;
}

let nextKey = 0;
const newKey = () => `row-${++nextKey}`;

export function emptyRow(): MilestoneRow {
  return { key: newKey(), label: "", amount: "", dueOn: "", eligibilityState: "pending" };
}

/** The row a milestone schedule starts with when there is none: the whole fee. */
export function wholeFeeRow(plan: InvoicePlan): MilestoneRow {
  return { ...emptyRow(), label: plan.scopeName, amount: minorAsAmountText(plan.fixedFeeMinor ?? 0) };
}

/**
 * The editor's rows: the plan's milestones; a milestone plan without any
 * starts with one row holding the whole fee, other plans with none.
 */
export function initialRows(plan: InvoicePlan): MilestoneRow[] {
  const milestones = milestonesOf(plan);
  if (milestones.length === 0) return plan.invoiceBy === "milestones" ? [wholeFeeRow(plan)] : [];
  return milestones.map((m) => ({
    key: newKey(),
    label: m.label,
    amount: m.amountMinor === null ? "" : minorAsAmountText(m.amountMinor),
    dueOn: m.dueOn ?? "",
    eligibilityState: m.eligibilityState,
  }));
}

/** The rows with one moved by `step` (−1 up, +1 down); unchanged at either end. */
export function moveRow(rows: MilestoneRow[], index: number, step: -1 | 1): MilestoneRow[] {
  const target = index + step;
  if (index < 0 || index >= rows.length || target < 0 || target >= rows.length) return rows;
  const next = [...rows];
  [next[index], next[target]] = [next[target], next[index]];
  return next;
}

export interface Reconciliation {
  feeMinor: number;
  allocatedMinor: number;
  remainingMinor: number;
  balanced: boolean;
}

/** Fee, the sum of the rows' readable amounts, and what is left to allocate. */
export function reconcile(feeMinor: number, rows: MilestoneRow[]): Reconciliation {
  const allocatedMinor = rows.reduce((sum, row) => sum + (moneyToMinor(row.amount) ?? 0), 0);
  const remainingMinor = feeMinor - allocatedMinor;
  return { feeMinor, allocatedMinor, remainingMinor, balanced: remainingMinor === 0 };
}

export type PlanSaveCheck = { ok: true; clientId: string; body: InvoicePlanBody } | { ok: false; error: string };

/** The checks of a save, in the order the user meets them, and the body that passes them. */
export function checkPlanSave(plan: InvoicePlan, clientId: string | null | undefined, invoiceBy: InvoiceBy, rows: MilestoneRow[]): PlanSaveCheck {
  if (!clientId) return { ok: false, error: "Assign a client before editing an invoice plan." };
  const body: InvoicePlanBody = { expectedTermsVersion: plan.termsVersion, invoiceBy, milestones: [] };
  if (invoiceBy !== "milestones") return { ok: true, clientId, body };
  if (rows.length === 0) return { ok: false, error: "Add at least one milestone." };
  for (const row of rows) {
    const amount = moneyToMinor(row.amount);
    if (row.label.trim() === "" || amount === null || amount === undefined || amount <= 0) {
      return { ok: false, error: "Every milestone needs a name and a positive amount." };
    }
    body.milestones.push({ label: row.label.trim(), amountMinor: amount, dueOn: row.dueOn || null });
  }
  const fee = plan.fixedFeeMinor ?? 0;
  if (!reconcile(fee, rows).balanced) return { ok: false, error: `Milestone amounts must equal ${moneyText(fee, plan.currency)}.` };
  return { ok: true, clientId, body };
}

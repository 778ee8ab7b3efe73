// What the New project wizard holds while it is open: the project's fields
// and the phase drafts as typed (amounts stay text until the request is
// built), with the rules that keep a draft's pricing fields consistent.
import type { BillBy, BudgetBy, ProjectType } from "./project";

export interface ProjectDraft {
  /** A client id, or "" for a new client named below. */
  clientId: string;
  newClientName: string;
  name: string;
  type: ProjectType;
  billBy: BillBy;
  hourlyRate: string;
  fixedFee: string;
  budgetBy: BudgetBy;
  budgetAmount: string;
  overBudgetPct: string;
  budgetIsMonthly: boolean;
}

export function emptyProjectDraft(): ProjectDraft {
  return {
    clientId: "",
    newClientName: "",
    name: "",
    type: "tm",
    billBy: "project",
    hourlyRate: "",
    fixedFee: "",
    budgetBy: "none",
    budgetAmount: "",
    overBudgetPct: "",
    budgetIsMonthly: false,
  };
}

export const PRICING_MODELS = ["time_and_materials", "fixed_fee"] as const;
export type PricingModel = (typeof PRICING_MODELS)[number];
export type PhaseBillBy = "project" | "tasks" | "people" | "none";
export type InvoiceBy = "actuals" | "upfront" | "completion";
export const BUDGET_MEASURES = ["effort_hours", "labour_cost", "chargeable_value"] as const;
export type BudgetMeasure = (typeof BUDGET_MEASURES)[number];
export type ResetPeriod = "none" | "monthly";

export const PRICING_MODEL_LABELS: Record<PricingModel, string> = {
  time_and_materials: "Time & materials",
  fixed_fee: "Fixed fee",
};
export const PHASE_BILL_BY_LABELS: Record<Exclude<PhaseBillBy, "none">, string> = {
  project: "Phase rate",
  tasks: "Activity rates",
  people: "Person rates",
};
export const INVOICE_BY_LABELS: Record<InvoiceBy, string> = {
  actuals: "Actual time",
  upfront: "Upfront",
  completion: "On completion",
};
export const BUDGET_MEASURE_LABELS: Record<BudgetMeasure, string> = {
  effort_hours: "Effort hours",
  labour_cost: "Labour cost",
  chargeable_value: "Chargeable value",
};

export const DEFAULT_WARNING_PERCENT = "80";

export interface PhaseDraft {
  localId: string;
  /** The catalog phase, or null for a phase made with the project. */
  phaseId: string | null;
  name: string;
  pricingModel: PricingModel;
  billBy: PhaseBillBy;
  invoiceBy: InvoiceBy;
  /** ISO date. */
  effectiveFrom: string;
  hourlyRate: string;
  fixedFee: string;
  hasBudget: boolean;
  budgetMeasure: BudgetMeasure;
  budgetAmount: string;
  budgetWarningPercent: string;
  budgetResetPeriod: ResetPeriod;
  /** ISO date. */
  budgetEffectiveFrom: string;
}

export const MAX_PHASES = 100;

export function newPhaseDraft(localId: string, today: string, catalogPhase?: { id: string; name: string }): PhaseDraft {
  return {
    localId,
    phaseId: catalogPhase?.id ?? null,
    name: catalogPhase?.name ?? "",
    pricingModel: "time_and_materials",
    billBy: "project",
    invoiceBy: "actuals",
    effectiveFrom: today,
    hourlyRate: "",
    fixedFee: "",
    hasBudget: false,
    budgetMeasure: "effort_hours",
    budgetAmount: "",
    budgetWarningPercent: DEFAULT_WARNING_PERCENT,
    budgetResetPeriod: "none",
    budgetEffectiveFrom: today,
  };
}

/**
 * Time and materials bills at the phase rate on actual time and has no fee;
 * a fixed fee has no rate source, invoices on completion and has no rate.
 */
export function withPricingModel(draft: PhaseDraft, model: PricingModel): PhaseDraft {
  if (model === "time_and_materials") {
    return { ...draft, pricingModel: model, billBy: "project", invoiceBy: "actuals", fixedFee: "" };
  }
  return { ...draft, pricingModel: model, billBy: "none", invoiceBy: "completion", hourlyRate: "" };
}

/** Only the phase rate keeps a typed hourly rate. */
export function withPhaseBillBy(draft: PhaseDraft, billBy: Exclude<PhaseBillBy, "none">): PhaseDraft {
  return { ...draft, billBy, hourlyRate: billBy === "project" ? draft.hourlyRate : "" };
}

/** How phase names are compared for uniqueness: trimmed, NFKC, lower case. */
export function normalisedPhaseName(name: string): string {
  return name.trim().normalize("NFKC").toLocaleLowerCase("en");
}

export function hasPhaseNamed(drafts: readonly PhaseDraft[], name: string): boolean {
  const wanted = normalisedPhaseName(name);
  return drafts.some((d) => normalisedPhaseName(d.name) === wanted);
}

/** Catalog phases not yet in the drafts. */
export function offeredCatalogPhases<T extends { id: string }>(catalog: readonly T[], drafts: readonly PhaseDraft[]): T[] {
  const taken = new Set(drafts.map((d) => d.phaseId).filter((id) => id !== null));
  return catalog.filter((phase) => !taken.has(phase.id));
}

/** Why a catalog phase cannot join the drafts, or undefined when it can. */
export function catalogPhaseRefusal(drafts: readonly PhaseDraft[], name: string): string | undefined {
  return hasPhaseNamed(drafts, name) ? `Phase names must be unique. “${name.trim()}” is already in this project.` : undefined;
}

/** The dragged draft takes the target's position; the others close up. */
export function moveDraft(drafts: readonly PhaseDraft[], movedId: string, targetId: string): PhaseDraft[] {
  const from = drafts.findIndex((d) => d.localId === movedId);
  const to = drafts.findIndex((d) => d.localId === targetId);
  if (from < 0 || to < 0 || from === to) return [...drafts];
  const next = [...drafts];
  const [moved] = next.splice(from, 1);
  next.splice(to, 0, moved!);
  return next;
}

/** A draft's name as messages and announcements use it. */
export function phaseDisplayName(draft: PhaseDraft, position: number): string {
  return draft.name.trim() || `Phase ${position}`;
}

export type ReorderEvent = "picked" | "moved" | "dropped" | "cancelled";

const REORDER_PREFIX: Record<ReorderEvent, string> = {
  picked: "Picked up ",
  moved: "Moved ",
  dropped: "Dropped ",
  cancelled: "Reordering cancelled. ",
};

/** What a screen reader hears while a phase is reordered. */
export function reorderAnnouncement(event: ReorderEvent, name: string, position: number, count: number): string {
  return `${REORDER_PREFIX[event]}${name}. Position ${position} of ${count}.`;
}

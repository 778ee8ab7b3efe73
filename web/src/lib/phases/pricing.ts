// Phase pricing rules: the summary a phase row shows, the editor's form, its
// checks, and the commercial-terms body a save sends.
import { moneyToMinor, minorAsAmountText } from "../projects/amounts";
import { moneyText } from "../projects/moneyText";
import type { Project } from "../projects/project";
import type { ScopePricing } from "./pricingApi";

export const PRICING_MODELS = ["inherit", "fixed_fee", "time_and_materials", "non_billable"] as const;
export type PricingChoice = (typeof PRICING_MODELS)[number];
export const PRICING_MODEL_LABELS: Record<PricingChoice, string> = {
  inherit: "Use project default",
  fixed_fee: "Fixed fee",
  time_and_materials: "Time & materials",
  non_billable: "Non-billable",
};

export const RATE_SOURCES = ["project", "tasks", "people"] as const;
export type RateSource = (typeof RATE_SOURCES)[number];
export const RATE_SOURCE_LABELS: Record<RateSource, string> = {
  project: "Phase hourly rate",
  tasks: "Activity rates",
  people: "Person rates",
};

export const FIXED_FEE_INVOICING = ["completion", "upfront", "milestones"] as const;
export type FixedFeeInvoicing = (typeof FIXED_FEE_INVOICING)[number];
export const FIXED_FEE_INVOICING_LABELS: Record<FixedFeeInvoicing, string> = {
  completion: "Completion",
  upfront: "Upfront",
  milestones: "Milestones",
};

export type InvoiceBy = FixedFeeInvoicing | "actuals" | "none";

/** The project's own pricing, which inheriting phases use. */
export type ProjectPricing = Pick<Project, "type" | "billBy" | "feeMinor" | "hourlyRateMinor"> & { currency: string | null };

export function projectPricingOf(project: Project): ProjectPricing {
  return {
    type: project.type,
    billBy: project.billBy,
    feeMinor: project.feeMinor,
    hourlyRateMinor: project.hourlyRateMinor,
    currency: project.effectiveCurrency ?? project.currencyOverride ?? null,
  };
}

const MODEL_OF_TYPE: Record<Project["type"], string> = { tm: "time_and_materials", fixed: "fixed_fee", non_billable: "non_billable" };

export interface PricingSummary {
  title: string;
  detail?: string;
}

/** What the phase row's Pricing cell says about the phase's scope. */
export function pricingSummary(scope: ScopePricing | undefined, project: ProjectPricing): PricingSummary {
  if (!scope) return { title: "Setting up…" };
  const inherited = scope.inherits;
  const prefix = inherited ? "Project default · " : "";
  const model = scope.pricingModel ?? (inherited ? MODEL_OF_TYPE[project.type] : null);
  const currency = scope.currency ?? project.currency;
  switch (model) {
    case "fixed_fee": {
      const fee = inherited ? (project.feeMinor ?? scope.fixedFeeMinor) : scope.fixedFeeMinor;
      const schedule = scope.invoiceBy === "milestones" ? (inherited ? " · Uses project milestone schedule" : " · Milestone schedule") : "";
      return { title: `${prefix}Fixed fee`, detail: `${fee === null ? "Fee not set" : moneyText(fee, currency)}${schedule}` };
    }
    case "time_and_materials": {
      const billBy = scope.billBy && scope.billBy !== "inherit" ? scope.billBy : inherited ? project.billBy : scope.billBy;
      const rate = inherited ? (project.hourlyRateMinor ?? scope.hourlyRateMinor) : scope.hourlyRateMinor;
      let detail = "Phase rate";
      if (billBy === "project" && rate !== null) detail = `${moneyText(rate, currency)}/hour`;
      else if (billBy === "tasks") detail = "Activity rates";
      else if (billBy === "people") detail = "Person rates";
      return { title: `${prefix}Time & materials`, detail };
    }
    case "non_billable":
    case "none":
      return { title: `${prefix}Non-billable`, detail: "No customer charge" };
    default:
      return { title: `${prefix}Not configured` };
  }
}

export interface PricingForm {
  model: PricingChoice;
  fee: string;
  rateSource: RateSource;
  rate: string;
  invoiceBy: InvoiceBy;
}

function isFixedFeeInvoicing(value: string | null): value is FixedFeeInvoicing {
  return (FIXED_FEE_INVOICING as readonly (string | null)[]).includes(value);
}

/** The editor as it opens for the phase's scope. */
export function pricingFormOf(scope: ScopePricing | undefined): PricingForm {
  const rateSource: RateSource = scope?.billBy === "tasks" || scope?.billBy === "people" ? scope.billBy : "project";
  const base = { fee: minorAsAmountText(scope?.fixedFeeMinor), rate: minorAsAmountText(scope?.hourlyRateMinor), rateSource };
  if (!scope || scope.inherits) return { ...base, model: "inherit", invoiceBy: "none" };
  switch (scope.pricingModel) {
    case "fixed_fee":
      return { ...base, model: "fixed_fee", invoiceBy: isFixedFeeInvoicing(scope.invoiceBy) ? scope.invoiceBy : "completion" };
    case "time_and_materials":
      return { ...base, model: "time_and_materials", invoiceBy: "actuals" };
    case "non_billable":
    case "none":
      return { ...base, model: "non_billable", invoiceBy: "none" };
    default:
      return { ...base, model: "inherit", invoiceBy: "none" };
  }
}

/** A new model brings its own invoicing: completion, actual time, or none. */
export function withModel(form: PricingForm, model: PricingChoice): PricingForm {
  const invoiceBy: InvoiceBy = model === "fixed_fee" ? "completion" : model === "time_and_materials" ? "actuals" : "none";
  return { ...form, model, invoiceBy };
}

export interface CommercialTermsBody {
  scopeId: string;
  effectiveFrom: string;
  pricingModel: string;
  billBy: string;
  invoiceBy: string;
  /** Always null: the scope's own currency applies. */
  currency: null;
  fixedFeeMinor: number | null;
  hourlyRateMinor: number | null;
  setupState: "active";
}

export type PricingCheck = { ok: true; body: CommercialTermsBody } | { ok: false; message: string };

export interface PricingSave {
  scope: ScopePricing | undefined;
  clientId: string | null;
  form: PricingForm;
  effectiveFrom: string;
}

/** Checks a save in the order the editor reports them, and builds the terms it sends. */
export function checkPricingSave({ scope, clientId, form, effectiveFrom }: PricingSave): PricingCheck {
  if (!scope) return { ok: false, message: "Commercial setup is still loading for this phase. Try again." };
  if (!clientId) return { ok: false, message: "Assign a client before configuring commercial terms." };
  const base = { scopeId: scope.scopeId, effectiveFrom, currency: null, setupState: "active" as const, fixedFeeMinor: null, hourlyRateMinor: null };
  switch (form.model) {
    case "inherit":
      return { ok: true, body: { ...base, pricingModel: "inherit", billBy: "inherit", invoiceBy: "inherit" } };
    case "fixed_fee": {
      const fee = moneyToMinor(form.fee);
      if (fee === null || fee === undefined) return { ok: false, message: "Enter the fixed fee for this phase." };
      const invoiceBy = isFixedFeeInvoicing(form.invoiceBy) ? form.invoiceBy : "completion";
      return { ok: true, body: { ...base, pricingModel: "fixed_fee", billBy: "none", invoiceBy, fixedFeeMinor: fee } };
    }
    case "time_and_materials": {
      let rate: number | null = null;
      if (form.rateSource === "project") {
        const typed = moneyToMinor(form.rate);
        if (typed === null || typed === undefined) return { ok: false, message: "Enter the hourly rate for this phase." };
        rate = typed;
      }
      // Time is invoiced as it is recorded: the editor offers nothing else.
      return { ok: true, body: { ...base, pricingModel: "time_and_materials", billBy: form.rateSource, invoiceBy: "actuals", hourlyRateMinor: rate } };
    }
    case "non_billable":
      return { ok: true, body: { ...base, pricingModel: "non_billable", billBy: "none", invoiceBy: "none" } };
  }
}

/**
 * The instant a new terms version takes effect: now, or one millisecond
 * after the latest instant the scope already has (its current terms, or a
 * save sent moments ago), whichever is later, so versions never share one.
 */
export function nextEffectiveFrom(nowMs: number, ...previous: (string | null | undefined)[]): string {
  let at = nowMs;
  for (const instant of previous) {
    const ms = instant ? Date.parse(instant) : Number.NaN;
    if (Number.isFinite(ms)) at = Math.max(at, ms + 1);
  }
  return new Date(at).toISOString();
}

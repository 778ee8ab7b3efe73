// What the client workspace's commercial sections derive from the aggregate:
// effective terms from newer and older scopes, the overview figures, the
// invoiceable items, the invoice history and its totals. The Service does all
// pricing arithmetic; these rules only read, group and count what it sent.
// Amounts are summed per currency and never across currencies.
import { spacedLabel } from "./contactForm";
import type {
  AuthorisationPool,
  AuthorisationRequest,
  ClientCommercialScope,
  ClientDashboard,
  ClientInternalBudget,
  ClientInvoice,
  InvoiceableItem,
} from "./schemas";

export { spacedLabel };

const DAY_MS = 86_400_000;

export interface MoneyByCurrency {
  currency: string;
  amountMinor: number;
}

/** One sum per currency, in first-seen order; rows without an amount or a currency count nowhere. */
export function sumByCurrency(rows: readonly { currency?: string | null; amountMinor?: number | null }[]): MoneyByCurrency[] {
  const sums = new Map<string, number>();
  for (const row of rows) {
    const currency = row.currency?.trim().toUpperCase();
    if (!currency || typeof row.amountMinor !== "number") continue;
    sums.set(currency, (sums.get(currency) ?? 0) + row.amountMinor);
  }
  return [...sums].map(([currency, amountMinor]) => ({ currency, amountMinor }));
}

/** "1 scope" / "2 scopes". */
export function countLabel(count: number, singular: string, plural = `${singular}s`): string {
  return `${count} ${count === 1 ? singular : plural}`;
}

/** Hours with at most one decimal followed by "h"; nothing known reads "—". */
export function formatHours(seconds: number | null | undefined): string {
  if (typeof seconds !== "number" || !Number.isFinite(seconds)) return "—";
  const hours = Math.round((seconds / 3600) * 10) / 10;
  return `${Object.is(hours, -0) ? 0 : hours}h`;
}

// ---- terms ----

export interface EffectiveTerms {
  version: number;
  effectiveFrom: string | null;
  pricingModel: string;
  billBy: string | null;
  invoiceBy: string | null;
  /** The owner the pricing model is inherited from; null when a newer aggregate names none. */
  pricingSource: string | null;
}

/** Older data abbreviates time and materials. */
function pricingModelName(value: string | null | undefined): string {
  const model = value?.trim();
  if (!model) return "unconfigured";
  return model === "tm" ? "time_and_materials" : model;
}

/** The scope's terms as one shape, whether the aggregate is newer (`effectiveTerms`) or older (flat fields). */
export function effectiveTerms(scope: ClientCommercialScope): EffectiveTerms {
  const terms = scope.effectiveTerms;
  if (terms) {
    return {
      version: terms.version ?? 0,
      effectiveFrom: terms.effectiveFrom ?? null,
      pricingModel: pricingModelName(terms.pricingModel),
      billBy: terms.billBy ?? null,
      invoiceBy: terms.invoiceBy ?? null,
      pricingSource: terms.fieldSources?.pricingModel ?? null,
    };
  }
  return {
    version: scope.termsVersion ?? 0,
    effectiveFrom: scope.effectiveFrom ?? null,
    pricingModel: pricingModelName(scope.pricingType),
    billBy: scope.billBy ?? null,
    invoiceBy: scope.invoiceBy ?? null,
    pricingSource: scope.pricingSource?.trim() || "project_root",
  };
}

const COMPLETE_SETUP = new Set(["active", "ready"]);

/** Scopes whose commercial setup is neither active nor ready. */
export function setupExceptionCount(scopes: readonly ClientCommercialScope[]): number {
  return scopes.filter((scope) => !COMPLETE_SETUP.has(scope.setupState?.trim() ?? "")).length;
}

/** The distinct pricing models of a project's scopes, spaced, in first-seen order. */
export function projectPricingModels(scopes: readonly ClientCommercialScope[], projectId: string): string[] {
  const models = scopes.filter((s) => s.projectId === projectId).map((s) => spacedLabel(effectiveTerms(s).pricingModel));
  return [...new Set(models)];
}

// ---- budgets ----

const ATTENTION_STATES = new Set(["warning", "exceeded", "unvalued"]);

export function budgetNeedsAttention(budget: ClientInternalBudget): boolean {
  return ATTENTION_STATES.has(budget.state?.trim() ?? "");
}

/** A budget figure: hours for effort budgets, money in the budget's currency otherwise. */
export type BudgetFigure = { kind: "hours"; text: string } | { kind: "money"; minor: number | null; currency: string | null };

export function budgetFigure(budget: ClientInternalBudget, value: number | null | undefined): BudgetFigure {
  if (budget.measure === "effort_hours") return { kind: "hours", text: formatHours(value) };
  return { kind: "money", minor: value ?? null, currency: budget.currency ?? null };
}

export function scopeIdsOf(scopes: readonly ClientCommercialScope[], projectId: string): Set<string> {
  return new Set(scopes.filter((s) => s.projectId === projectId).map((s) => s.id));
}

// ---- customer authorisation ----

export function topologyLabel(topology: string | null | undefined): string {
  return topology === "shared_project" ? "Shared project envelope" : "Independent phase limit";
}

/** The overview's authorisation card: current limits and fees used, each summed per currency. */
export function authorisationTotals(pools: readonly AuthorisationPool[]): { limits: MoneyByCurrency[]; used: MoneyByCurrency[] } {
  return {
    limits: sumByCurrency(pools.map((p) => ({ currency: p.currency, amountMinor: p.currentLimitMinor }))),
    used: sumByCurrency(pools.map((p) => ({ currency: p.currency, amountMinor: p.feesUsedMinor }))),
  };
}

const OPEN_REQUEST = new Set(["draft", "sent", "viewed", "changes_requested"]);
const WAITING_REQUEST = new Set(["sent", "viewed"]);

export interface OpenRequestCounts {
  open: number;
  draft: number;
  waiting: number;
}

/** Open requests (optionally of one project): drafts, those waiting on the customer and the total. */
export function openRequestCounts(requests: readonly AuthorisationRequest[], projectId?: string): OpenRequestCounts {
  const open = requests.filter((r) => OPEN_REQUEST.has(r.status) && (projectId === undefined || r.projectId === projectId));
  return {
    open: open.length,
    draft: open.filter((r) => r.status === "draft").length,
    waiting: open.filter((r) => WAITING_REQUEST.has(r.status)).length,
  };
}

// ---- invoiceable sources ----

export const NOT_AUTHORITATIVE = "Invoice-plan eligibility is not authoritative";
export const RATED_UNINVOICED = "Rated uninvoiced time";

/** An invoiceable item with the id the page keys and acts on. */
export type InvoiceableRow = InvoiceableItem & { id: string };

export interface InvoiceableView {
  label: string;
  authoritative: boolean;
  items: InvoiceableRow[];
}

function withId(item: InvoiceableItem, position: number): InvoiceableRow {
  const id = item.id?.trim() || `${item.projectId ?? ""}:${item.scopeId || "unclassified"}:${position}`;
  return { ...item, id };
}

/**
 * The invoiceable sources as items. Older aggregates send only the rated
 * uninvoiced time per project; those rows are never claimed invoiceable.
 */
export function invoiceableView(dashboard: Pick<ClientDashboard, "invoiceableSources" | "uninvoicedWork">): InvoiceableView {
  const sources = dashboard.invoiceableSources;
  if (sources) {
    return {
      label: sources.label?.trim() || RATED_UNINVOICED,
      authoritative: sources.authoritative === true,
      items: sources.items.map(withId),
    };
  }
  const items = dashboard.uninvoicedWork.map((work, position) =>
    withId(
      {
        projectId: work.projectId,
        projectName: work.projectName,
        scopeId: null,
        hoursSeconds: work.hoursSeconds,
        amountMinor: work.valueMinor,
        currency: work.currency,
        eligible: false,
        blockingReason: NOT_AUTHORITATIVE,
        missingRateCount: work.missingRateEntryCount,
        missingCurrencyCount: work.missingCurrencyEntryCount,
        oldestDate: work.oldestEntryDate,
      },
      position,
    ),
  );
  return { label: RATED_UNINVOICED, authoritative: false, items };
}

/** The wizard's link: the client, and the distinct projects of the eligible items (all items when not authoritative). */
export function composeInvoiceHref(clientId: string, view: InvoiceableView): string {
  const chosen = view.authoritative ? view.items.filter((item) => item.eligible === true) : view.items;
  const projectIds = [...new Set(chosen.map((item) => item.projectId?.trim()).filter((id): id is string => Boolean(id)))];
  const query = [`clientId=${encodeURIComponent(clientId)}`];
  if (projectIds.length > 0) query.push(`projectIds=${encodeURIComponent(projectIds.join(","))}`);
  return `/invoices?${query.join("&")}`;
}

export function eligibilityText(item: InvoiceableItem, authoritative: boolean): string {
  if (authoritative && item.eligible === true) return "Invoiceable";
  return item.blockingReason?.trim() || "Not invoice-plan eligible";
}

/** "{r} missing rate · {c} missing currency · {s} missing phase", or nothing when no data is missing. */
export function missingDataText(item: InvoiceableItem): string | null {
  const rate = item.missingRateCount ?? 0;
  const currency = item.missingCurrencyCount ?? 0;
  const scope = item.missingScopeCount ?? 0;
  if (rate <= 0 && currency <= 0 && scope <= 0) return null;
  return `${rate} missing rate · ${currency} missing currency · ${scope} missing phase`;
}

const FEE_COMPONENTS = new Set(["upfront", "completion", "milestone"]);

/** Fixed-fee components carry no hours. */
export function itemHours(item: InvoiceableItem): string {
  return FEE_COMPONENTS.has(item.componentKind ?? "") ? "—" : formatHours(item.hoursSeconds);
}

/** The action a planned completion or milestone offers to those who manage terms. */
export function markActionLabel(item: InvoiceableItem): string | null {
  if (item.eligibilityState !== "pending") return null;
  if (item.componentKind === "milestone") return "Mark milestone achieved";
  if (item.componentKind === "completion") return "Confirm completion";
  return null;
}

// ---- invoices ----

/** Invoices whose client attribution disagrees are kept out of the history and every total. */
export function splitInvoices(invoices: readonly ClientInvoice[]): { counted: ClientInvoice[]; inconsistent: number } {
  const counted = invoices.filter((invoice) => invoice.inconsistentClientAttribution !== true);
  return { counted, inconsistent: invoices.length - counted.length };
}

export function inconsistentAttributionWarning(count: number): string | null {
  if (count <= 0) return null;
  return count === 1
    ? "1 invoice with inconsistent client attribution is excluded from this history and all totals. Review it in Invoices."
    : `${count} invoices with inconsistent client attribution are excluded from this history and all totals. Review them in Invoices.`;
}

export const INVOICE_STATUSES = [
  { status: "draft", label: "Draft", filterLabel: "Draft" },
  { status: "sent", label: "Sent, unpaid", filterLabel: "Sent" },
  { status: "paid", label: "Paid", filterLabel: "Paid" },
  { status: "void", label: "Void", filterLabel: "Void" },
] as const;

export type InvoiceStatus = (typeof INVOICE_STATUSES)[number]["status"];

export interface StatusSummaryRow {
  status: InvoiceStatus;
  label: string;
  count: number;
  /** Empty for void invoices, which count in no total. */
  totals: MoneyByCurrency[];
}

/** Count and per-currency totals of each invoice status, from invoices already cleared of inconsistent ones. */
export function invoiceStatusSummary(counted: readonly ClientInvoice[]): StatusSummaryRow[] {
  return INVOICE_STATUSES.map(({ status, label }) => {
    const inStatus = counted.filter((invoice) => invoice.status === status);
    const totals = status === "void" ? [] : sumByCurrency(inStatus.map((i) => ({ currency: i.currency, amountMinor: i.totalMinor })));
    return { status, label, count: inStatus.length, totals };
  });
}

export function invoicesInStatus(counted: readonly ClientInvoice[], filter: string): ClientInvoice[] {
  return filter === "all" ? [...counted] : counted.filter((invoice) => invoice.status === filter);
}

/** A date (year-month-day, or an instant) as milliseconds at the start of its UTC day. */
function dayStart(value: string): number | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})/.exec(value);
  if (!match) return null;
  return Date.UTC(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
}

/** Whole days since the due date, else since sending; never negative; "—" without either date. */
export function invoiceAge(invoice: Pick<ClientInvoice, "dueDate" | "sentAt">, now: Date = new Date()): string {
  const [from, word] = invoice.dueDate ? [invoice.dueDate, "due"] : invoice.sentAt ? [invoice.sentAt, "sent"] : [null, ""];
  const start = from ? dayStart(from) : null;
  if (start === null) return "—";
  const today = Date.UTC(now.getUTCFullYear(), now.getUTCMonth(), now.getUTCDate());
  const days = Math.max(0, Math.floor((today - start) / DAY_MS));
  return `${days}d since ${word}`;
}

/** The single project's name, or how many projects the invoice covers. */
export function invoiceProjects(invoice: Pick<ClientInvoice, "projectNames">): string {
  const names = invoice.projectNames;
  if (names.length === 0) return "—";
  return names.length === 1 ? names[0] : `${names.length} projects`;
}

// ---- activity ----

export function activityText(event: { summary?: string | null; eventType?: string | null; actorName?: string | null }): string {
  const what = event.summary?.trim() || (event.eventType?.trim() ? spacedLabel(event.eventType.trim()) : "Commercial activity");
  const actor = event.actorName?.trim();
  return actor ? `${what} · ${actor}` : what;
}

/** The platform formats this code as a currency. */
export function isFormattableCurrency(code: string): boolean {
  try {
    new Intl.NumberFormat(undefined, { style: "currency", currency: code });
    return true;
  } catch {
    return false;
  }
}

// What the client portfolio shows of the loaded summaries: the status,
// search and view filters, the sort, the 50-row window and the age of the
// oldest open request. All of it runs in memory on the summary list.
import type { ClientSummary } from "../api/clientSummary";

export const STATUS_FILTERS = ["active", "inactive", "all"] as const;
export type StatusFilter = (typeof STATUS_FILTERS)[number];
export const STATUS_LABELS: Record<StatusFilter, string> = {
  active: "Active clients",
  inactive: "Inactive clients",
  all: "All clients",
};

export const PORTFOLIO_VIEWS = ["all", "attention", "waiting", "setup", "billing"] as const;
export type PortfolioView = (typeof PORTFOLIO_VIEWS)[number];
export const VIEW_LABELS: Record<PortfolioView, string> = {
  all: "All relationships",
  attention: "Needs attention",
  waiting: "Waiting on customer",
  setup: "Setup incomplete",
  billing: "Rated / invoiceable work",
};

export const PORTFOLIO_SORTS = ["name", "recent", "oldest_request"] as const;
export type PortfolioSort = (typeof PORTFOLIO_SORTS)[number];
export const SORT_LABELS: Record<PortfolioSort, string> = {
  name: "Name",
  recent: "Recent activity",
  oldest_request: "Oldest request",
};

export interface PortfolioFilters {
  status: StatusFilter;
  search: string;
  view: PortfolioView;
}

export const DEFAULT_FILTERS: PortfolioFilters = { status: "active", search: "", view: "all" };
export const DEFAULT_SORT: PortfolioSort = "name";

type Money = NonNullable<ClientSummary["uninvoicedByCurrency"]>;

function positive(count: number | null | undefined): boolean {
  return (count ?? 0) > 0;
}

/** Open authorisation work; older Services send only the budget-request count. */
export function attentionCount(summary: ClientSummary): number {
  return summary.authorisationAttentionCount ?? summary.openBudgetRequestCount ?? 0;
}

/** When the oldest open request was made, under either of its names. */
export function oldestRequestAt(summary: ClientSummary): string | undefined {
  return summary.oldestAuthorisationRequestAt ?? summary.oldestOpenBudgetRequestAt ?? undefined;
}

export function matchesStatus(summary: ClientSummary, status: StatusFilter): boolean {
  if (status === "all") return true;
  return status === "active" ? summary.isActive : !summary.isActive;
}

/** The text a search looks in: the name, the Service's extra words and the primary contact. */
export function searchHaystack(summary: ClientSummary): string {
  return [summary.name, summary.searchText ?? "", summary.primaryContact?.name ?? "", summary.primaryContact?.email ?? ""].join(" ").toLocaleLowerCase();
}

export function matchesSearch(summary: ClientSummary, query: string): boolean {
  const wanted = query.trim().toLocaleLowerCase();
  return wanted === "" || searchHaystack(summary).includes(wanted);
}

export function matchesView(summary: ClientSummary, view: PortfolioView): boolean {
  switch (view) {
    case "all":
      return true;
    case "attention":
      return positive(summary.attentionCount ?? summary.authorisationAttentionCount);
    case "waiting":
      return positive(summary.sentAuthorisationRequestCount ?? summary.openBudgetRequestCount);
    case "setup":
      return positive(summary.commercialSetupIncompleteCount);
    case "billing": {
      // The invoice plans' figure wins whenever the Service sends one.
      const money = summary.invoiceableByCurrency ?? summary.uninvoicedByCurrency ?? [];
      return money.length > 0;
    }
  }
}

export function filterPortfolio(summaries: readonly ClientSummary[], filters: PortfolioFilters): ClientSummary[] {
  return summaries.filter(
    (summary) => matchesStatus(summary, filters.status) && matchesSearch(summary, filters.search) && matchesView(summary, filters.view),
  );
}

// Instants come from the Service in one UTC form with milliseconds, so their
// strings order as the instants do.
function compareStrings(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

/** A sorted copy; equal keys keep the order they came in. */
export function sortPortfolio(summaries: readonly ClientSummary[], sort: PortfolioSort, collator: Intl.Collator = new Intl.Collator()): ClientSummary[] {
  const sorted = [...summaries];
  switch (sort) {
    case "name":
      return sorted.sort((a, b) => collator.compare(a.name, b.name));
    case "recent":
      return sorted.sort((a, b) => compareStrings(b.lastActivityAt ?? "", a.lastActivityAt ?? ""));
    case "oldest_request":
      // "9999" orders after every real instant: clients without a request go last.
      return sorted.sort((a, b) => compareStrings(oldestRequestAt(a) ?? "9999", oldestRequestAt(b) ?? "9999"));
  }
}

export const PAGE_SIZE = 50;

/**
 * How many rows are open, and for which choice of filters and sort: a window
 * opened under other choices is worth nothing, so any change starts again at
 * one page.
 */
export interface PageWindow {
  key: string;
  size: number;
}

export function choicesKey(filters: PortfolioFilters, sort: PortfolioSort): string {
  return JSON.stringify([filters.status, filters.search, filters.view, sort]);
}

export function windowFor(current: PageWindow | undefined, key: string): PageWindow {
  return current && current.key === key ? current : { key, size: PAGE_SIZE };
}

export function showMore(window: PageWindow): PageWindow {
  return { key: window.key, size: window.size + PAGE_SIZE };
}

export function pageOf<T>(rows: readonly T[], window: PageWindow): { rows: T[]; remaining: number } {
  const shown = rows.slice(0, window.size);
  return { rows: shown, remaining: rows.length - shown.length };
}

const DAY_MS = 86_400_000;

/** "opened today" within the first day (or for a time still ahead), else "oldest {n}d"; nothing without a valid time. */
export function requestAgeText(openedAt: string | null | undefined, now: number): string | undefined {
  if (!openedAt) return undefined;
  const opened = Date.parse(openedAt);
  if (Number.isNaN(opened)) return undefined;
  const days = Math.max(0, Math.floor((now - opened) / DAY_MS));
  return days === 0 ? "opened today" : `oldest ${days}d`;
}

/** The line under the attention count: how many wait on the customer and since when. */
export function attentionDetail(summary: ClientSummary, now: number): string {
  const waiting = summary.sentAuthorisationRequestCount ?? 0;
  const parts = [waiting > 0 ? `${waiting} waiting` : undefined, requestAgeText(oldestRequestAt(summary), now)];
  return parts.filter((part) => part !== undefined).join(" · ");
}

export interface BillingCell {
  heading: "Invoiceable" | "Rated uninvoiced time";
  amounts: Money;
}

/** The invoice plans' figure when the Service vouches for it, else the rated time not yet invoiced. */
export function billingCell(summary: ClientSummary): BillingCell {
  return summary.invoiceableAuthoritative
    ? { heading: "Invoiceable", amounts: summary.invoiceableByCurrency ?? [] }
    : { heading: "Rated uninvoiced time", amounts: summary.uninvoicedByCurrency ?? [] };
}

export function invoiceCountText(count: number | null | undefined): string | undefined {
  if (!count || count <= 0) return undefined;
  return count === 1 ? "1 invoice" : `${count} invoices`;
}

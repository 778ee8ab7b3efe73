// The Time tab's entry table: filters, sort and pages over the histogram's
// entries. Pure; the page keeps the state.

export interface TableEntry {
  id: string;
  spentDate: string;
  userId: string;
  userName: string;
  phaseId: string | null;
  phaseName: string | null;
  taskId: string | null;
  taskName: string | null;
  workItemName: string | null;
  workItemWbsPath: string[] | null;
  seconds: number;
  invoiceId: string | null;
  notes: string | null;
}

export const INVOICE_STATES = ["all", "invoiced", "uninvoiced"] as const;
export type InvoiceState = (typeof INVOICE_STATES)[number];

export interface EntryFilters {
  invoiceState: InvoiceState;
  userId?: string;
  phaseId?: string;
  taskId?: string;
  search?: string;
  bucketStart?: string;
}

export const DEFAULT_FILTERS: EntryFilters = { invoiceState: "all" };

export interface SearchScope {
  phases: boolean;
  workItems: boolean;
}

export function workItemLabel(entry: Pick<TableEntry, "workItemName" | "workItemWbsPath">): string {
  if (entry.workItemWbsPath && entry.workItemWbsPath.length > 0) return entry.workItemWbsPath.join(" › ");
  return entry.workItemName || "—";
}

function searchText(entry: TableEntry, scope: SearchScope): string {
  const parts = [entry.userName, entry.taskName ?? "", entry.notes ?? ""];
  if (scope.phases) parts.push(entry.phaseName ?? "");
  if (scope.workItems) parts.push(entry.workItemName ?? "", (entry.workItemWbsPath ?? []).join(" "));
  return parts.join("\n").toLowerCase();
}

/** Entries passing every filter but the bucket, which the caller applies by picking the bucket's entries. */
export function filterEntries(entries: readonly TableEntry[], filters: EntryFilters, scope: SearchScope): TableEntry[] {
  const needle = (filters.search ?? "").trim().toLowerCase();
  return entries.filter((entry) => {
    if (filters.invoiceState === "invoiced" && !entry.invoiceId) return false;
    if (filters.invoiceState === "uninvoiced" && entry.invoiceId) return false;
    if (filters.userId && entry.userId !== filters.userId) return false;
    if (scope.phases && filters.phaseId && entry.phaseId !== filters.phaseId) return false;
    if (filters.taskId && entry.taskId !== filters.taskId) return false;
    if (needle && !searchText(entry, scope).includes(needle)) return false;
    return true;
  });
}

export const SORT_KEYS = ["date", "member", "phase", "workItem", "activity", "hours", "status", "notes"] as const;
export type SortKey = (typeof SORT_KEYS)[number];
export interface SortState {
  key: SortKey;
  direction: "asc" | "desc";
}

export const DEFAULT_SORT: SortState = { key: "date", direction: "desc" };

/** Clicking a column: a new one starts descending for date and hours, ascending otherwise; the same one toggles. */
export function nextSort(current: SortState, key: SortKey): SortState {
  if (current.key === key) return { key, direction: current.direction === "asc" ? "desc" : "asc" };
  return { key, direction: key === "date" || key === "hours" ? "desc" : "asc" };
}

const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });

function compareBy(key: SortKey, a: TableEntry, b: TableEntry): number {
  switch (key) {
    case "date":
      return a.spentDate < b.spentDate ? -1 : a.spentDate > b.spentDate ? 1 : 0;
    case "hours":
      return a.seconds - b.seconds;
    case "member":
      return collator.compare(a.userName, b.userName);
    case "phase":
      return collator.compare(a.phaseName ?? "", b.phaseName ?? "");
    case "workItem":
      return collator.compare(workItemLabel(a), workItemLabel(b));
    case "activity":
      return collator.compare(a.taskName ?? "", b.taskName ?? "");
    case "status":
      return Number(Boolean(a.invoiceId)) - Number(Boolean(b.invoiceId));
    case "notes":
      return collator.compare(a.notes ?? "", b.notes ?? "");
  }
}

/** A sorted copy; ties keep a stable order by id so pages never shuffle. */
export function sortEntries(entries: readonly TableEntry[], sort: SortState): TableEntry[] {
  const sign = sort.direction === "asc" ? 1 : -1;
  return [...entries].sort((a, b) => sign * compareBy(sort.key, a, b) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
}

export const PAGE_SIZES = [10, 25, 50, 100] as const;
export const DEFAULT_PAGE_SIZE = 25;

export interface PageSlice<T> {
  rows: T[];
  page: number;
  pages: number;
  first: number;
  last: number;
}

/** One page of rows; a page past the end shows the last one. */
export function pageOf<T>(rows: readonly T[], page: number, size: number): PageSlice<T> {
  const pages = Math.max(1, Math.ceil(rows.length / size));
  const current = Math.min(Math.max(1, page), pages);
  const start = (current - 1) * size;
  const slice = rows.slice(start, start + size);
  return { rows: slice, page: current, pages, first: slice.length ? start + 1 : 0, last: start + slice.length };
}

export interface PickerOption {
  id: string;
  name: string;
}

/** Distinct values of the entries by name, for the member, phase and activity pickers. */
export function distinctOptions(entries: readonly TableEntry[], pick: (entry: TableEntry) => { id: string | null; name: string | null }, unnamed = ""): PickerOption[] {
  const seen = new Map<string, string>();
  for (const entry of entries) {
    const { id, name } = pick(entry);
    if (id && !seen.has(id)) seen.set(id, name || unnamed);
  }
  return [...seen].map(([id, name]) => ({ id, name })).sort((a, b) => collator.compare(a.name, b.name) || (a.id < b.id ? -1 : 1));
}

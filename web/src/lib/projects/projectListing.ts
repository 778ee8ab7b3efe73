// What the projects list shows of the loaded projects: the search, the
// client and type filters and the column sort. The status filter is asked
// of the Service; everything here runs on the loaded list.
import { BILL_BY_LABELS, TYPE_LABELS } from "./labels";
import { isArchived, type Project, type ProjectType } from "./project";

export const STATUS_FILTERS = ["active", "archived", "all"] as const;
export type StatusFilter = (typeof STATUS_FILTERS)[number];

export interface ListFilters {
  search: string;
  /** A client id, or "" for all clients. */
  clientId: string;
  /** A project type, or "" for all types. */
  type: ProjectType | "";
  status: StatusFilter;
}

export const DEFAULT_FILTERS: ListFilters = { search: "", clientId: "", type: "", status: "active" };

export function filtersDifferFromDefaults(filters: ListFilters): boolean {
  return (Object.keys(DEFAULT_FILTERS) as (keyof ListFilters)[]).some((key) => filters[key] !== DEFAULT_FILTERS[key]);
}

/** A project with the client name it is shown and searched by. */
export interface ListedProject {
  project: Project;
  clientName: string | null;
}

function normaliseText(text: string): string {
  return text.toLowerCase().trim().replace(/\s+/g, " ");
}

/** The words of a search; none for blank text. */
export function searchWords(query: string): string[] {
  const text = normaliseText(query);
  return text === "" ? [] : text.split(" ");
}

/** Every word occurs somewhere in the name, code or client name. */
export function matchesSearch(item: ListedProject, words: readonly string[]): boolean {
  if (words.length === 0) return true;
  const haystack = normaliseText([item.project.name, item.project.code ?? "", item.clientName ?? ""].join(" "));
  return words.every((word) => haystack.includes(word));
}

export function applyFilters(items: readonly ListedProject[], filters: ListFilters): ListedProject[] {
  const words = searchWords(filters.search);
  return items.filter(
    (item) =>
      (filters.clientId === "" || item.project.clientId === filters.clientId) &&
      (filters.type === "" || item.project.type === filters.type) &&
      matchesSearch(item, words),
  );
}

export const SORT_COLUMNS = ["name", "client", "type", "billBy", "status"] as const;
export type SortColumn = (typeof SORT_COLUMNS)[number];
export type SortDirection = "ascending" | "descending";
export interface SortOrder {
  column: SortColumn;
  direction: SortDirection;
}

export const DEFAULT_SORT: SortOrder = { column: "name", direction: "ascending" };

/** A new column sorts ascending; the same column again turns the order round. */
export function nextSort(current: SortOrder, clicked: SortColumn): SortOrder {
  if (current.column !== clicked) return { column: clicked, direction: "ascending" };
  return { column: clicked, direction: current.direction === "ascending" ? "descending" : "ascending" };
}

// Digits compare as numbers (Alpha 2 before Alpha 10); case and accents do
// not count (Émile beside emile).
const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });

function sortValue(item: ListedProject, column: SortColumn): string {
  switch (column) {
    case "name":
      return item.project.name;
    case "client":
      return item.clientName ?? "";
    case "type":
      return TYPE_LABELS[item.project.type];
    case "billBy":
      return BILL_BY_LABELS[item.project.billBy];
    case "status":
      return isArchived(item.project) ? "archived" : "active";
  }
}

export function sortProjects(items: readonly ListedProject[], order: SortOrder): ListedProject[] {
  const sign = order.direction === "ascending" ? 1 : -1;
  return [...items].sort(
    (a, b) =>
      sign * collator.compare(sortValue(a, order.column), sortValue(b, order.column)) ||
      // Ties always read by name, then id, ascending whatever the direction.
      collator.compare(a.project.name, b.project.name) ||
      (a.project.id < b.project.id ? -1 : a.project.id > b.project.id ? 1 : 0),
  );
}

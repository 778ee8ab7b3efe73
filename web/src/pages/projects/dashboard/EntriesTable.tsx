import { useId, useMemo, useState } from "react";
import { readLocal, writeLocal } from "../../../lib/storage/localStore";
import { hoursText } from "../../../lib/projects/hoursText";
import {
  DEFAULT_PAGE_SIZE,
  DEFAULT_SORT,
  PAGE_SIZES,
  distinctOptions,
  filterEntries,
  nextSort,
  pageOf,
  sortEntries,
  workItemLabel,
  type EntryFilters,
  type InvoiceState,
  type SortKey,
  type SortState,
  type TableEntry,
} from "../../../lib/projects/timeEntriesTable";
import type { DashboardView } from "./dashboardContext";
import { TableScroller } from "./TableScroller";

const PAGE_SIZE_KEY = "project-dashboard-time-page-size";

function storedPageSize(): number {
  const stored = Number(readLocal(PAGE_SIZE_KEY));
  return (PAGE_SIZES as readonly number[]).includes(stored) ? stored : DEFAULT_PAGE_SIZE;
}

const COLUMNS: { key: SortKey; label: string }[] = [
  { key: "date", label: "Date" },
  { key: "member", label: "Member" },
  { key: "phase", label: "Phase" },
  { key: "workItem", label: "Work Item" },
  { key: "activity", label: "Activity" },
  { key: "hours", label: "Hours" },
  { key: "status", label: "Status" },
  { key: "notes", label: "Notes" },
];

interface Props {
  view: DashboardView;
  /** Entries of the selected bucket (or of all). */
  entries: TableEntry[];
  /** Entries of every bucket, for the pickers. */
  allEntries: TableEntry[];
  filters: EntryFilters;
  onFilters: (filters: EntryFilters) => void;
}

function Picker({ label, value, options, onChange }: { label: string; value: string; options: { id: string; name: string }[]; onChange: (value: string) => void }) {
  const id = useId();
  return (
    <div className="field">
      <label className="visually-hidden" htmlFor={id}>
        {label}
      </label>
      <select id={id} className="field__control" value={value} onChange={(event) => onChange(event.target.value)}>
        {options.map((option) => (
          <option key={option.id} value={option.id}>
            {option.name}
          </option>
        ))}
      </select>
    </div>
  );
}

/** "Timesheet entries": the filtered, sorted entries one page at a time. */
export function EntriesTable({ view, entries, allEntries, filters, onFilters }: Props) {
  const invoicesOn = view.enabled("invoices");
  const sheetTracking = view.enabled("smartsheet.sheet_tracking");
  const [sort, setSort] = useState<SortState>(DEFAULT_SORT);
  const [pageSize, setPageSize] = useState(storedPageSize);
  // The page goes back to 1 whenever the filters, the sort or the page size change.
  const resetKey = `${JSON.stringify(filters)}|${sort.key}|${sort.direction}|${pageSize}`;
  const [pageState, setPageState] = useState({ key: resetKey, page: 1 });
  const page = pageState.key === resetKey ? pageState.page : 1;
  const setPage = (next: number) => setPageState({ key: resetKey, page: next });
  const searchId = useId();
  const headingId = useId();


  const rows = useMemo(
    () => sortEntries(filterEntries(entries, filters, { phases: view.phasesAvailable, workItems: sheetTracking }), sort),
    [entries, filters, sort, view.phasesAvailable, sheetTracking],
  );
  const slice = pageOf(rows, page, pageSize);
  const totalSeconds = rows.reduce((sum, entry) => sum + entry.seconds, 0);
  const members = useMemo(() => distinctOptions(allEntries, (e) => ({ id: e.userId, name: e.userName })), [allEntries]);
  const phases = useMemo(() => distinctOptions(allEntries, (e) => ({ id: e.phaseId, name: e.phaseName }), "Unnamed phase"), [allEntries]);
  const activities = useMemo(() => distinctOptions(allEntries, (e) => ({ id: e.taskId, name: e.taskName })), [allEntries]);
  const set = (change: Partial<EntryFilters>) => onFilters({ ...filters, ...change });
  const orEmpty = (value: string) => (value === "" ? undefined : value);

  return (
    <section className="dashboard-card" aria-labelledby={headingId}>
      <div className="dashboard-card__header">
        <h2 className="dashboard-card__title" id={headingId}>
          Timesheet entries
        </h2>
        <span className="dashboard-card__meta">
          {rows.length} filtered entries · {hoursText(totalSeconds)}
        </span>
      </div>
      <div className="filter-toolbar" role="group" aria-label="Entry filters">
        <div className="field">
          <label className="visually-hidden" htmlFor={searchId}>
            Search entries
          </label>
          <input
            id={searchId}
            type="search"
            className="field__control"
            placeholder={sheetTracking ? "Member, activity, work item, notes…" : "Member, activity, notes…"}
            value={filters.search ?? ""}
            onChange={(event) => set({ search: orEmpty(event.target.value) })}
          />
        </div>
        {view.phasesAvailable && (
          <Picker label="Phase" value={filters.phaseId ?? ""} options={[{ id: "", name: "All phases" }, ...phases]} onChange={(v) => set({ phaseId: orEmpty(v) })} />
        )}
        <Picker label="Activity" value={filters.taskId ?? ""} options={[{ id: "", name: "All activities" }, ...activities]} onChange={(v) => set({ taskId: orEmpty(v) })} />
        <Picker label="Member" value={filters.userId ?? ""} options={[{ id: "", name: "All members" }, ...members]} onChange={(v) => set({ userId: orEmpty(v) })} />
        {invoicesOn && (
          <Picker
            label="Invoice status"
            value={filters.invoiceState}
            options={[
              { id: "all", name: "All" },
              { id: "invoiced", name: "Invoiced" },
              { id: "uninvoiced", name: "Uninvoiced" },
            ]}
            onChange={(v) => set({ invoiceState: v as InvoiceState })}
          />
        )}
        <button type="button" className="button button--ghost" onClick={() => onFilters({ invoiceState: "all" })}>
          Clear filters
        </button>
      </div>
      {rows.length === 0 ? (
        <p className="dashboard-card__empty">No time entries match the selected filters.</p>
      ) : (
        <>
          <TableScroller label="Timesheet entries table">
            <table className="dashboard-table">
              <thead>
                <tr>
                  {COLUMNS.map((column) => (
                    <th key={column.key} scope="col" aria-sort={sort.key === column.key ? (sort.direction === "asc" ? "ascending" : "descending") : undefined}>
                      <button type="button" className="dashboard-table__sort" onClick={() => setSort((current) => nextSort(current, column.key))}>
                        {column.label}
                        {sort.key === column.key && <span aria-hidden="true">{sort.direction === "asc" ? " ↑" : " ↓"}</span>}
                      </button>
                    </th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {slice.rows.map((entry) => (
                  <tr key={entry.id}>
                    <td>{entry.spentDate}</td>
                    <td>{entry.userName}</td>
                    <td>{entry.phaseName || "—"}</td>
                    <td>{workItemLabel(entry)}</td>
                    <td>{entry.taskName || "—"}</td>
                    <td>{hoursText(entry.seconds)}</td>
                    <td>{entry.invoiceId ? "Invoiced" : "Uninvoiced"}</td>
                    <td>{entry.notes}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </TableScroller>
          <div className="pager" role="group" aria-label="Pages">
            <span>
              Showing {slice.first}–{slice.last} of {rows.length} filtered entries
            </span>
            <label className="pager__size">
              Rows per page{" "}
              <select
                value={pageSize}
                onChange={(event) => {
                  const size = Number(event.target.value);
                  setPageSize(size);
                  writeLocal(PAGE_SIZE_KEY, String(size));
                }}
              >
                {PAGE_SIZES.map((size) => (
                  <option key={size} value={size}>
                    {size}
                  </option>
                ))}
              </select>
            </label>
            <button type="button" className="button button--ghost" disabled={slice.page <= 1} onClick={() => setPage(1)}>
              First
            </button>
            <button type="button" className="button button--ghost" disabled={slice.page <= 1} onClick={() => setPage(slice.page - 1)}>
              Previous
            </button>
            <span>
              Page {slice.page} of {slice.pages}
            </span>
            <button type="button" className="button button--ghost" disabled={slice.page >= slice.pages} onClick={() => setPage(slice.page + 1)}>
              Next
            </button>
            <button type="button" className="button button--ghost" disabled={slice.page >= slice.pages} onClick={() => setPage(slice.pages)}>
              Last
            </button>
          </div>
        </>
      )}
    </section>
  );
}

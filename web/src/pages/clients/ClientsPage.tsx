import { useEffect, useId, useRef, useState } from "react";
import { Banner } from "../../components/Banner";
import { EmptyState } from "../../components/EmptyState";
import { FilterToolbar, PageHeader } from "../../components/PageChrome";
import { Skeleton } from "../../components/Skeleton";
import {
  choicesKey,
  DEFAULT_FILTERS,
  DEFAULT_SORT,
  filterPortfolio,
  pageOf,
  PORTFOLIO_SORTS,
  PORTFOLIO_VIEWS,
  showMore,
  SORT_LABELS,
  sortPortfolio,
  STATUS_FILTERS,
  STATUS_LABELS,
  VIEW_LABELS,
  windowFor,
  type PageWindow,
  type PortfolioSort,
  type PortfolioView,
  type StatusFilter,
} from "../../lib/clients/portfolio";
import { useSession } from "../../lib/session/useSession";
import { isManagerRole } from "../../lib/types";
import { NewClientModal } from "./NewClientModal";
import { PortfolioTable } from "./PortfolioTable";
import { useClientSummaries } from "./useClientSummaries";
import "./portfolio.css";

function Choice<T extends string>({ label, value, options, labels, onChange }: { label: string; value: T; options: readonly T[]; labels: Record<T, string>; onChange: (value: T) => void }) {
  const id = useId();
  return (
    <div className="field">
      <label className="field__label" htmlFor={id}>
        {label}
      </label>
      <select id={id} className="field__control" value={value} onChange={(event) => onChange(event.target.value as T)}>
        {options.map((option) => (
          <option key={option} value={option}>
            {labels[option]}
          </option>
        ))}
      </select>
    </div>
  );
}

function Portfolio({ canCreate }: { canCreate: boolean }) {
  const searchId = useId();
  const { summaries, loadedAt, error, dismissError, refresh } = useClientSummaries();
  // The choices live with the page only: a new visit starts from the defaults.
  const [status, setStatus] = useState<StatusFilter>(DEFAULT_FILTERS.status);
  const [search, setSearch] = useState(DEFAULT_FILTERS.search);
  const [view, setView] = useState<PortfolioView>(DEFAULT_FILTERS.view);
  const [sort, setSort] = useState<PortfolioSort>(DEFAULT_SORT);
  const [openWindow, setOpenWindow] = useState<PageWindow | undefined>();
  const [creating, setCreating] = useState(false);
  // After "Show more" the keyboard goes on from the first added row: the
  // button itself may be gone.
  // A new object per press, so pressing again after a reset still moves focus.
  const [focusRow, setFocusRow] = useState<{ index: number } | undefined>();
  const tableArea = useRef<HTMLDivElement>(null);

  const filters = { status, search, view };
  const rowWindow = windowFor(openWindow, choicesKey(filters, sort));
  const shown = summaries ? sortPortfolio(filterPortfolio(summaries, filters), sort) : [];
  const page = pageOf(shown, rowWindow);

  useEffect(() => {
    if (focusRow === undefined) return;
    tableArea.current?.querySelectorAll<HTMLElement>("tbody tr")[focusRow.index]?.querySelector<HTMLElement>("a")?.focus();
  }, [focusRow]);

  const newClientButton = canCreate ? (
    <button type="button" className="button button--primary" onClick={() => setCreating(true)}>
      + New client
    </button>
  ) : undefined;

  return (
    <div className="clients-portfolio">
      <PageHeader title="Clients" subtitle="Commercial relationships at a glance." actions={newClientButton} />
      <FilterToolbar label="Client filters">
        <div className="field clients-portfolio__search">
          <label className="visually-hidden" htmlFor={searchId}>
            Search clients
          </label>
          <input
            id={searchId}
            type="search"
            className="field__control"
            placeholder="Search clients"
            value={search}
            onChange={(event) => setSearch(event.target.value)}
          />
        </div>
        <Choice label="Client status" value={status} options={STATUS_FILTERS} labels={STATUS_LABELS} onChange={setStatus} />
        <Choice label="Portfolio view" value={view} options={PORTFOLIO_VIEWS} labels={VIEW_LABELS} onChange={setView} />
        <Choice label="Sort clients" value={sort} options={PORTFOLIO_SORTS} labels={SORT_LABELS} onChange={setSort} />
      </FilterToolbar>
      {error && (
        <Banner variant="danger" onDismiss={dismissError}>
          {error}
        </Banner>
      )}
      {!summaries ? (
        error ? null : <Skeleton rows={5} columns={6} />
      ) : summaries.length === 0 ? (
        <EmptyState title="No clients yet" description="Create your first client to start organizing projects and contacts." action={newClientButton} />
      ) : shown.length === 0 ? (
        <EmptyState title="No clients match these filters." />
      ) : (
        <div className="clients-portfolio__rows" ref={tableArea}>
          <PortfolioTable rows={page.rows} now={loadedAt} />
          {page.remaining > 0 && (
            <button
              type="button"
              className="button button--secondary clients-portfolio__more"
              onClick={() => {
                setFocusRow({ index: page.rows.length });
                setOpenWindow(showMore(rowWindow));
              }}
            >
              Show more ({page.remaining} remaining)
            </button>
          )}
        </div>
      )}
      {creating && (
        <NewClientModal
          onClose={() => setCreating(false)}
          onCreated={() => {
            refresh();
            setCreating(false);
          }}
        />
      )}
    </div>
  );
}

export default function ClientsPage() {
  const session = useSession();
  // Another person or organisation gets a page of its own, never the
  // previous one's list.
  const key = session ? `${session.org.id}:${session.user.id}` : "anonymous";
  return <Portfolio key={key} canCreate={isManagerRole(session?.org.role)} />;
}

import { useId, useState } from "react";
import { Link } from "react-router";
import { Banner } from "../../components/Banner";
import {
  composeInvoiceHref,
  eligibilityText,
  invoiceableView,
  itemHours,
  markActionLabel,
  missingDataText,
  type InvoiceableRow,
} from "../../lib/clients/commercial";
import type { ClientDashboard } from "../../lib/clients/schemas";
import { formatDate } from "../../lib/format/dates";
import { useFocusLater } from "../../lib/hooks/useFocusLater";
import { markComponentEligible } from "../../lib/invoicePlans/invoicePlansApi";
import { failureText } from "../../lib/projects/failureText";
import { Money } from "./CommercialMoney";
import { ClientTableScroller } from "./ClientTableScroller";
import { SectionCard } from "./SectionCard";

const MARK_FAILED = "Failed to mark the fixed fee invoiceable";

interface RowProps {
  item: InvoiceableRow;
  authoritative: boolean;
  action: string | null;
  busy: boolean;
  disabled: boolean;
  onMark: () => void;
  buttonRef: (element: HTMLElement | null) => void;
}

function SourceRow({ item, authoritative, action, busy, disabled, onMark, buttonRef }: RowProps) {
  // Every row's button reads the same; its description says which fee part it marks.
  const whatId = useId();
  const missing = missingDataText(item);
  const projectName = item.projectName?.trim() || "Project";
  const scope = [item.scopeName?.trim(), item.label?.trim()].filter(Boolean).join(" · ");
  return (
    <tr>
      <td id={whatId}>
        {item.projectId ? (
          <Link className="client-table__name" to={`/projects/${encodeURIComponent(item.projectId)}`}>
            {projectName}
          </Link>
        ) : (
          <span className="client-table__name">{projectName}</span>
        )}
        {scope && <div className="client-table__muted">{scope}</div>}
      </td>
      <td>{itemHours(item)}</td>
      <td>
        <Money minor={item.amountMinor} currency={item.currency} />
      </td>
      <td>
        <div>{eligibilityText(item, authoritative)}</div>
        {missing && <div className="client-table__muted">{missing}</div>}
        {action && (
          <button
            ref={buttonRef}
            type="button"
            className="button button--secondary client-table__action"
            aria-describedby={whatId}
            disabled={disabled}
            onClick={onMark}
          >
            {busy ? "Saving…" : action}
          </button>
        )}
      </td>
      <td>{formatDate(item.oldestDate)}</td>
    </tr>
  );
}

interface Props {
  dashboard: ClientDashboard;
  onChanged: () => Promise<void>;
}

/** What can be invoiced for the client, and the fixed-fee parts a terms manager can make ready. */
export function InvoiceableSourcesSection({ dashboard, onChanged }: Props) {
  const { client, capabilities } = dashboard;
  const view = invoiceableView(dashboard);
  const [busyId, setBusyId] = useState<string | undefined>();
  const [error, setError] = useState<string | undefined>();
  // Every row's button is disabled while one is marked, which drops the focus
  // on the page body: a failure hands it back to the row's button, a success
  // (the button goes with the milestone) to the section heading.
  const { register, focusLater } = useFocusLater();
  const rowKey = (item: InvoiceableRow) => `mark:${item.id}`;

  const mark = async (item: InvoiceableRow) => {
    setBusyId(item.id);
    setError(undefined);
    try {
      await markComponentEligible(client.id, item.id);
      await onChanged();
      focusLater("heading");
    } catch (failure) {
      focusLater(rowKey(item));
      setError(failureText(failure, MARK_FAILED));
    } finally {
      setBusyId(undefined);
    }
  };

  const compose = capabilities.canCreateInvoice && (
    <Link className="button button--secondary" to={composeInvoiceHref(client.id, view)}>
      Compose invoice proposal
    </Link>
  );
  return (
    <SectionCard
      id="billing"
      title={view.label}
      note={
        view.authoritative
          ? "Eligibility follows configured invoice-plan and source lineage."
          : "Rated time is not universally invoiceable; no invoice eligibility is claimed."
      }
      actions={compose}
      headingRef={register("heading")}
    >
      {error && (
        <Banner variant="danger" onDismiss={() => setError(undefined)}>
          {error}
        </Banner>
      )}
      {view.items.length === 0 ? (
        <p className="client-section__empty">No rated uninvoiced sources.</p>
      ) : (
        <ClientTableScroller label={`${view.label} table`}>
          <table className="client-table">
            <caption className="visually-hidden">{view.label}</caption>
            <thead>
              <tr>
                <th scope="col">Project / scope</th>
                <th scope="col">Hours</th>
                <th scope="col">Frozen rated value</th>
                <th scope="col">Eligibility / blockers</th>
                <th scope="col">Oldest</th>
              </tr>
            </thead>
            <tbody>
              {view.items.map((item) => (
                <SourceRow
                  key={item.id}
                  item={item}
                  authoritative={view.authoritative}
                  action={capabilities.canManageCommercialTerms ? markActionLabel(item) : null}
                  busy={busyId === item.id}
                  disabled={busyId !== undefined}
                  onMark={() => void mark(item)}
                  buttonRef={register(rowKey(item))}
                />
              ))}
            </tbody>
          </table>
        </ClientTableScroller>
      )}
    </SectionCard>
  );
}

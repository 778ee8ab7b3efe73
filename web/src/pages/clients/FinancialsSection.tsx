import { useId, useState } from "react";
import { Link } from "react-router";
import { Banner } from "../../components/Banner";
import { KpiCard } from "../../components/KpiCard";
import {
  INVOICE_STATUSES,
  inconsistentAttributionWarning,
  invoiceAge,
  invoiceProjects,
  invoiceStatusSummary,
  invoicesInStatus,
  spacedLabel,
  splitInvoices,
} from "../../lib/clients/commercial";
import type { ClientDashboard } from "../../lib/clients/schemas";
import { formatDate } from "../../lib/format/dates";
import { Money, MoneyList } from "./CommercialMoney";
import { ClientTableScroller } from "./ClientTableScroller";
import { SectionCard } from "./SectionCard";

const invoicePath = (id: string) => `/invoices?invoiceId=${encodeURIComponent(id)}`;

function period(start: string | null | undefined, end: string | null | undefined): string {
  if (!start && !end) return "—";
  return [start, end].map((date) => formatDate(date)).join(" – ");
}

/** The client's invoices by status and their history, each currency on its own. */
export function FinancialsSection({ dashboard }: { dashboard: ClientDashboard }) {
  const { client, capabilities } = dashboard;
  const [filter, setFilter] = useState("all");
  const filterId = useId();
  const { counted, inconsistent } = splitInvoices(dashboard.invoices);
  const summary = invoiceStatusSummary(counted);
  const history = invoicesInStatus(counted, filter);
  const warning = inconsistentAttributionWarning(inconsistent);
  const create = capabilities.canCreateInvoice && (
    <Link className="button button--secondary" to={`/invoices?clientId=${encodeURIComponent(client.id)}`}>
      Create invoice proposal
    </Link>
  );
  return (
    <SectionCard id="financials" title="Financials" note="Invoice states remain separate by currency" actions={create}>
      <ul className="client-kpis" aria-label="Invoice status summary">
        {summary.map((row) => (
          <li key={row.status} className="client-kpis__item">
            <KpiCard
              label={row.label}
              value={row.count}
              detail={row.status === "void" ? "Excluded from totals" : <MoneyList sums={row.totals} />}
            />
          </li>
        ))}
      </ul>
      {warning && <Banner variant="warning">{warning}</Banner>}
      <div className="client-section__header">
        <h3 className="client-section__subtitle">Invoice history</h3>
        <div className="field">
          <label className="field__label" htmlFor={filterId}>
            Invoice status
          </label>
          <select id={filterId} className="field__control" value={filter} onChange={(event) => setFilter(event.target.value)}>
            <option value="all">All statuses</option>
            {INVOICE_STATUSES.map((status) => (
              <option key={status.status} value={status.status}>
                {status.filterLabel}
              </option>
            ))}
          </select>
        </div>
      </div>
      {history.length === 0 ? (
        <p className="client-section__empty">No invoices in this status.</p>
      ) : (
        <ClientTableScroller label="Invoice history table">
          <table className="client-table">
            <caption className="visually-hidden">Invoice history</caption>
            <thead>
              <tr>
                <th scope="col">Invoice</th>
                <th scope="col">Status</th>
                <th scope="col">Period</th>
                <th scope="col">Issued</th>
                <th scope="col">Due</th>
                <th scope="col">Projects</th>
                <th scope="col">Amount</th>
                <th scope="col">Age</th>
              </tr>
            </thead>
            <tbody>
              {history.map((invoice) => (
                <tr key={invoice.id}>
                  <td>
                    <Link className="client-table__name" to={invoicePath(invoice.id)}>
                      {invoice.invoiceNumber?.trim() || "Invoice"}
                    </Link>
                  </td>
                  <td>
                    <span className="client-badge">{spacedLabel(invoice.status ?? "—")}</span>
                  </td>
                  <td>{period(invoice.periodStart, invoice.periodEnd)}</td>
                  <td>{formatDate(invoice.invoiceDate)}</td>
                  <td>{formatDate(invoice.dueDate)}</td>
                  <td>{invoiceProjects(invoice)}</td>
                  <td>
                    <Money minor={invoice.totalMinor} currency={invoice.currency} />
                  </td>
                  <td>{invoiceAge(invoice)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </ClientTableScroller>
      )}
    </SectionCard>
  );
}

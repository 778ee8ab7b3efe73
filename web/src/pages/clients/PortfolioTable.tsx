import { Link } from "react-router";
import { MoneyValue } from "../../components/MoneyValue";
import type { ClientSummary } from "../../lib/api/clientSummary";
import { attentionCount, attentionDetail, billingCell, invoiceCountText } from "../../lib/clients/portfolio";
import { formatDate } from "../../lib/format/dates";

type Money = NonNullable<ClientSummary["uninvoicedByCurrency"]>;

/** One value per currency: amounts in different currencies are never added. */
function MoneyList({ amounts }: { amounts: Money | null | undefined }) {
  if (!amounts || amounts.length === 0) return <span>—</span>;
  return (
    <ul className="portfolio-table__money">
      {amounts.map((money) => (
        <li key={money.currency}>
          <MoneyValue minor={money.amountMinor} currency={money.currency} />
        </li>
      ))}
    </ul>
  );
}

function ClientCell({ summary }: { summary: ClientSummary }) {
  const contact = summary.primaryContact;
  return (
    <>
      <Link className="portfolio-table__name" to={`/clients/${encodeURIComponent(summary.clientId)}`}>
        {summary.name}
      </Link>
      {!summary.isActive && <span className="portfolio-badge">Inactive</span>}
      {contact && (
        <span className="portfolio-table__detail">
          {contact.email ? (
            <a href={`mailto:${contact.email}`} aria-label={`Email ${contact.name}`}>
              {contact.name}
            </a>
          ) : (
            contact.name
          )}
        </span>
      )}
    </>
  );
}

function Row({ summary, now }: { summary: ClientSummary; now: number }) {
  const billing = billingCell(summary);
  const detail = attentionDetail(summary, now);
  const invoices = invoiceCountText(summary.sentUnpaidInvoiceCount);
  return (
    <tr>
      <th scope="row">
        <ClientCell summary={summary} />
      </th>
      <td className="portfolio-table__number">{summary.activeProjectCount}</td>
      <td>
        {attentionCount(summary)}
        {detail && <span className="portfolio-table__detail">{detail}</span>}
      </td>
      <td>
        <span className="portfolio-table__detail portfolio-table__detail--heading">{billing.heading}</span>
        <MoneyList amounts={billing.amounts} />
      </td>
      <td>
        <MoneyList amounts={summary.sentUnpaidByCurrency} />
        {invoices && <span className="portfolio-table__detail">{invoices}</span>}
      </td>
      <td>{formatDate(summary.lastActivityAt ? new Date(summary.lastActivityAt) : null)}</td>
    </tr>
  );
}

export const PORTFOLIO_COLUMNS = [
  "Client",
  "Active projects",
  "Authorisation attention",
  "Invoiceable / rated uninvoiced",
  "Sent, unpaid invoices",
  "Last commercial activity",
] as const;

export function PortfolioTable({ rows, now }: { rows: readonly ClientSummary[]; now: number }) {
  return (
    // Focusable so that the keyboard can scroll it sideways on a narrow screen.
    <div className="portfolio-table__scroller" role="region" aria-label="Client portfolio" tabIndex={0}>
      <table className="portfolio-table">
        <thead>
          <tr>
            {PORTFOLIO_COLUMNS.map((column) => (
              <th key={column} scope="col">
                {column}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((summary) => (
            <Row key={summary.clientId} summary={summary} now={now} />
          ))}
        </tbody>
      </table>
    </div>
  );
}

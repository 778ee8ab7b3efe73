import { Link } from "react-router";
import { KpiCard } from "../../../components/KpiCard";
import { MoneyValue } from "../../../components/MoneyValue";
import type { DashboardView } from "./dashboardContext";
import { TableScroller } from "./TableScroller";

function statusLabel(status: string): string {
  if (status === "sent") return "Sent, unpaid";
  const text = status.replaceAll("_", " ");
  return text.charAt(0).toUpperCase() + text.slice(1);
}

export function InvoicesTab({ view }: { view: DashboardView }) {
  const { invoices, expenses } = view.dashboard;
  const invoicesOn = view.enabled("invoices");
  return (
    <div className="dashboard-tab">
      {invoicesOn && (
        <section className="dashboard-card" aria-labelledby="project-invoices-title">
          <div className="dashboard-card__header">
            <h2 className="dashboard-card__title" id="project-invoices-title">
              Invoices
            </h2>
            <span className="dashboard-card__links">
              {view.isManager && (
                <Link className="button button--secondary" to="/invoices">
                  Create invoice
                </Link>
              )}
              <Link className="button button--ghost" to="/invoices">
                All invoices
              </Link>
            </span>
          </div>
          {invoices.length === 0 ? (
            <p className="dashboard-card__empty">No invoices for this project yet.</p>
          ) : (
            <TableScroller label="Invoices table">
              <table className="dashboard-table">
                <thead>
                  <tr>
                    <th scope="col">Invoice</th>
                    <th scope="col">Date</th>
                    <th scope="col">Status</th>
                    <th scope="col">Project amount</th>
                    <th scope="col">Total</th>
                  </tr>
                </thead>
                <tbody>
                  {invoices.map((invoice) => (
                    <tr key={invoice.id}>
                      <td>{invoice.invoiceNumber ?? "—"}</td>
                      <td>{invoice.invoiceDate ?? invoice.createdAt?.slice(0, 10) ?? "—"}</td>
                      <td>{statusLabel(invoice.status)}</td>
                      <td>
                        <MoneyValue minor={invoice.projectAmountMinor ?? invoice.totalMinor} currency={invoice.currency} />
                      </td>
                      <td>
                        <MoneyValue minor={invoice.totalMinor} currency={invoice.currency} />
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </TableScroller>
          )}
        </section>
      )}
      {view.enabled("expenses") && (
        <section className="dashboard-card" aria-labelledby="project-expenses-title">
          <div className="dashboard-card__header">
            <h2 className="dashboard-card__title" id="project-expenses-title">
              Expenses
            </h2>
            <span className="dashboard-card__links">
              <Link className="button button--secondary" to="/expenses">
                Add expense
              </Link>
              <Link className="button button--ghost" to="/expenses">
                All expenses
              </Link>
            </span>
          </div>
          <div className="dashboard-kpis">
            <KpiCard label="Total" value={<MoneyValue minor={expenses.totalMinor} currency={expenses.currency} />} />
            <KpiCard label="Billable" value={<MoneyValue minor={expenses.billableMinor} currency={expenses.currency} />} />
            {invoicesOn && <KpiCard label="Uninvoiced" value={<MoneyValue minor={expenses.uninvoicedMinor} currency={expenses.currency} />} />}
            <KpiCard label="Count" value={String(expenses.count)} />
          </div>
        </section>
      )}
    </div>
  );
}

import { countLabel, invoiceableView, openRequestCounts, scopeIdsOf, spacedLabel } from "../../lib/clients/commercial";
import type { ClientDashboard, ClientProject } from "../../lib/clients/schemas";
import { BudgetAmount, Money } from "./CommercialMoney";

/** The projects table's columns for those who may see financials. */
export function ProjectFinancialHeaders({ dashboard }: { dashboard: ClientDashboard }) {
  return (
    <>
      <th scope="col">Internal budget</th>
      <th scope="col">Customer authorisation</th>
      <th scope="col">{invoiceableView(dashboard).label}</th>
    </>
  );
}

export function ProjectFinancialCells({ dashboard, project }: { dashboard: ClientDashboard; project: ClientProject }) {
  const scopeIds = scopeIdsOf(dashboard.commercialScopes, project.id);
  const budgets = dashboard.internalBudgets.filter((budget) => budget.scopeId && scopeIds.has(budget.scopeId));
  const pools = dashboard.authorisationPools.filter((pool) => pool.projectId === project.id || (pool.scopeId && scopeIds.has(pool.scopeId)));
  const openRequests = openRequestCounts(dashboard.authorisationRequests, project.id).open;
  const items = invoiceableView(dashboard).items.filter((item) => item.projectId === project.id);
  return (
    <>
      <td>
        {budgets.length === 0
          ? "Not configured"
          : budgets.map((budget) => (
              <div key={budget.id}>
                <BudgetAmount budget={budget} value={budget.amount} />
                <div className="client-table__muted">{`${spacedLabel(budget.measure ?? "")} · ${spacedLabel(budget.state ?? "")}`}</div>
              </div>
            ))}
      </td>
      <td>
        {pools.length === 0
          ? "Not applicable"
          : pools.map((pool) => (
              <div key={pool.id}>
                <Money minor={pool.currentLimitMinor} currency={pool.currency} />
                <div className="client-table__muted">
                  <Money minor={pool.feesUsedMinor} currency={pool.currency} /> used · <Money minor={pool.remainingMinor} currency={pool.currency} />{" "}
                  remaining
                </div>
              </div>
            ))}
        {openRequests > 0 && <div className="client-table__muted">{countLabel(openRequests, "open request")}</div>}
      </td>
      <td>
        {items.length > 0 ? (
          items.map((item) => (
            <div key={item.id}>
              <Money minor={item.amountMinor} currency={item.currency} />
              {item.scopeName?.trim() && <div className="client-table__muted">{item.scopeName.trim()}</div>}
            </div>
          ))
        ) : (
          <Money minor={project.uninvoicedMinor} currency={project.uninvoicedCurrency} />
        )}
      </td>
    </>
  );
}

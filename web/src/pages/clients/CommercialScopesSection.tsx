import {
  countLabel,
  effectiveTerms,
  formatHours,
  spacedLabel,
  topologyLabel,
} from "../../lib/clients/commercial";
import type { AuthorisationPool, ClientCommercialScope, ClientDashboard, ClientInternalBudget, ClientProject } from "../../lib/clients/schemas";
import { isActiveProject } from "../../lib/clients/workspace";
import { formatDate } from "../../lib/format/dates";
import { BudgetAmount, Money } from "./CommercialMoney";
import { ClientTableScroller } from "./ClientTableScroller";
import { SectionCard } from "./SectionCard";

interface ScopeGroup {
  key: string;
  name: string;
  open: boolean;
  scopes: ClientCommercialScope[];
}

/** The scopes grouped by project in the projects' order; scopes of a project the aggregate does not list come last. */
function scopeGroups(projects: readonly ClientProject[], scopes: readonly ClientCommercialScope[]): ScopeGroup[] {
  const known = new Map(projects.map((project) => [project.id, project]));
  const groups = new Map<string, ScopeGroup>();
  for (const project of projects) groups.set(project.id, { key: project.id, name: project.name, open: isActiveProject(project), scopes: [] });
  for (const scope of scopes) {
    const key = scope.projectId ?? "";
    if (!groups.has(key)) groups.set(key, { key, name: known.get(key)?.name ?? "Project", open: true, scopes: [] });
    groups.get(key)!.scopes.push(scope);
  }
  return [...groups.values()].filter((group) => group.scopes.length > 0);
}

function ScopeRow({ scope, budgets, pools }: { scope: ClientCommercialScope; budgets: ClientInternalBudget[]; pools: AuthorisationPool[] }) {
  const terms = effectiveTerms(scope);
  const estimated = scope.estimatedHoursSeconds;
  const actual = scope.actualHoursSeconds;
  const delivery =
    typeof estimated === "number" || typeof actual === "number"
      ? `${formatHours(estimated)} estimated · ${formatHours(actual)} actual`
      : "Not available in this aggregate; never inferred from budget";
  return (
    <tr>
      <th scope="row" className="client-table__rowhead">
        <div className="client-table__name">
          {scope.name?.trim() || "Unknown scope"}
          {scope.scopeKind === "project_root" && " · Project root"}
        </div>
        <div className="client-table__muted">{`Terms v${terms.version} · effective ${formatDate(terms.effectiveFrom)}`}</div>
      </th>
      <td>
        <span className={scope.setupState === "active" || scope.setupState === "ready" ? "client-badge client-badge--active" : "client-badge client-badge--warning"}>
          {spacedLabel(scope.setupState?.trim() || "unconfigured")}
        </span>
      </td>
      <td>
        <div>{spacedLabel(terms.pricingModel)}</div>
        <div className="client-table__muted">{terms.billBy ? spacedLabel(terms.billBy) : "No sell-rate basis"}</div>
        <div className="client-table__muted">{spacedLabel(terms.pricingSource ?? "project")}</div>
      </td>
      <td>
        {budgets.length === 0
          ? "No internal budget"
          : budgets.map((budget) => (
              <div key={budget.id}>
                <BudgetAmount budget={budget} value={budget.amount} />
                <div className={budget.state === "exceeded" ? "client-table__muted client-table__danger" : "client-table__muted"}>
                  <BudgetAmount budget={budget} value={budget.usedAmount} /> used · <BudgetAmount budget={budget} value={budget.remainingAmount} /> remaining ·{" "}
                  {spacedLabel(budget.measure ?? "")}
                </div>
              </div>
            ))}
      </td>
      <td>
        {pools.length === 0
          ? "Not applicable"
          : pools.map((pool) => (
              <div key={pool.id}>
                <Money minor={pool.currentLimitMinor} currency={pool.currency} />
                <div className="client-table__muted">{topologyLabel(pool.topology)}</div>
              </div>
            ))}
      </td>
      <td>{terms.invoiceBy ? spacedLabel(terms.invoiceBy) : "Not configured"}</td>
      <td>{delivery}</td>
    </tr>
  );
}

export function CommercialScopesSection({ dashboard }: { dashboard: ClientDashboard }) {
  const groups = scopeGroups(dashboard.projects, dashboard.commercialScopes);
  return (
    <SectionCard id="commercial" title="Commercial scopes" note="Project-root and genuine phase terms; inherited values are shown once at their owner">
      {groups.length === 0 ? (
        <p className="client-section__empty">
          Commercial scopes are not configured yet. Legacy project fields remain visible above and are not treated as customer authorisation.
        </p>
      ) : (
        groups.map((group) => (
          <details key={group.key} className="client-scope-group" open={group.open}>
            <summary className="client-scope-group__summary">
              <span className="client-table__name">{group.name}</span>
              <span className="client-table__muted">{countLabel(group.scopes.length, "scope")}</span>
            </summary>
            <ClientTableScroller label={`${group.name} commercial scopes table`}>
              <table className="client-table">
                <caption className="visually-hidden">{`${group.name} commercial scopes`}</caption>
                <thead>
                  <tr>
                    <th scope="col">Scope</th>
                    <th scope="col">Setup</th>
                    <th scope="col">Pricing / bill by</th>
                    <th scope="col">Internal budget</th>
                    <th scope="col">Customer authorisation</th>
                    <th scope="col">Invoice by</th>
                    <th scope="col">Delivery estimate / actual</th>
                  </tr>
                </thead>
                <tbody>
                  {group.scopes.map((scope) => (
                    <ScopeRow
                      key={scope.id}
                      scope={scope}
                      budgets={dashboard.internalBudgets.filter((b) => b.scopeId === scope.id)}
                      pools={dashboard.authorisationPools.filter((p) => p.scopeId === scope.id)}
                    />
                  ))}
                </tbody>
              </table>
            </ClientTableScroller>
          </details>
        ))
      )}
    </SectionCard>
  );
}

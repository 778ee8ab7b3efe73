import { KpiCard } from "../../../components/KpiCard";
import { MoneyValue } from "../../../components/MoneyValue";
import { serviceLineView } from "../../../lib/projects/budgetLines";
import { hoursText } from "../../../lib/projects/hoursText";
import { moneyText } from "../../../lib/projects/moneyText";
import type { DashboardView } from "./dashboardContext";
import { ProjectDetailsEditor } from "./ProjectDetailsEditor";

/** "Budget used": the project line's percentage and what is left of it. */
function BudgetUsedCard({ view }: { view: DashboardView }) {
  const status = view.dashboard.budgetStatus;
  const line = status.budgetBy === "none" ? undefined : serviceLineView(status.project);
  if (!line) return <KpiCard label="Budget used" value="—" detail="No budget configured" />;
  const warn = line.incomplete || line.level !== "none";
  const amount = (value: number) => (line.mode === "money" ? moneyText(value, line.currency) : hoursText(value));
  return (
    <KpiCard
      label="Budget used"
      value={line.incomplete ? "Incomplete" : line.percent === null ? "—" : `${Math.round(line.percent)}%`}
      detail={line.incomplete || line.remaining === null ? "Known spend only; remaining unavailable" : `${amount(line.remaining)} left`}
      tone={warn ? "warning" : "default"}
    />
  );
}

export function OverviewTab({ view }: { view: DashboardView }) {
  const { totals, expenses } = view.dashboard;
  return (
    <div className="dashboard-tab">
      <div className="dashboard-kpis">
        <KpiCard label="Logged time" value={hoursText(totals.totalSeconds)} detail={`${hoursText(totals.billableSeconds)} billable`} />
        {view.enabled("invoices") && (
          <KpiCard
            label="Uninvoiced"
            value={<MoneyValue minor={totals.uninvoicedAmountMinor} currency={totals.currency} />}
            detail={`${hoursText(totals.uninvoicedSeconds)} not attached to invoices`}
            tone={(totals.uninvoicedAmountMinor ?? 0) > 0 ? "warning" : "default"}
          />
        )}
        {view.enabled("budgets") && <BudgetUsedCard view={view} />}
        {view.enabled("expenses") && (
          <KpiCard
            label="Expenses"
            value={<MoneyValue minor={expenses.totalMinor} currency={expenses.currency} />}
            detail={`${expenses.count} ${expenses.count === 1 ? "expense" : "expenses"}`}
          />
        )}
      </div>
      <ProjectDetailsEditor view={view} />
    </div>
  );
}

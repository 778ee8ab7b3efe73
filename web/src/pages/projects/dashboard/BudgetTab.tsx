import { KpiCard } from "../../../components/KpiCard";
import { WARN_LABELS, serviceLineView, type BudgetLineView } from "../../../lib/projects/budgetLines";
import { hoursText } from "../../../lib/projects/hoursText";
import { moneyText } from "../../../lib/projects/moneyText";
import type { DashboardView } from "./dashboardContext";
import { InvoicePlansCard } from "./InvoicePlansCard";
import { PhaseBudgetsCard } from "./PhaseBudgetsCard";
import { ProjectBudgetCard, projectBudgetKey } from "./ProjectBudgetCard";
import { TableScroller } from "./TableScroller";

const words = (key: string) => {
  const text = key.replaceAll("_", " ");
  return text.charAt(0).toUpperCase() + text.slice(1);
};

function amount(line: BudgetLineView, value: number): string {
  return line.mode === "money" ? moneyText(value, line.currency) : hoursText(value);
}

function BudgetStatusCard({ view }: { view: DashboardView }) {
  const status = view.dashboard.budgetStatus;
  const line = serviceLineView(status.project);
  const monthly = status.budgetIsMonthly ?? view.project.budgetIsMonthly;
  const lines = status.assignments.map((assignment) => ({ assignment, view: serviceLineView(assignment) }));
  const taskName = (taskId: string | null | undefined, phaseId: string | null | undefined) =>
    view.dashboard.tasks.find((t) => t.taskId === taskId && (t.phaseId ?? null) === (phaseId ?? null))?.name ??
    view.dashboard.tasks.find((t) => t.taskId === taskId)?.name ??
    "Activity";
  return (
    <section className="dashboard-card" aria-labelledby="budget-status-title">
      <h2 className="dashboard-card__title" id="budget-status-title">
        Budget status
      </h2>
      <div className="dashboard-kpis">
        <KpiCard label="Budget style" value={words(status.budgetBy)} detail={monthly ? "Monthly budget" : "Project lifetime budget"} />
        <KpiCard label="Budget" value={line ? amount(line, line.budget) : "No project budget"} />
        <KpiCard
          label="Used"
          value={!line ? "—" : line.incomplete ? "Incomplete" : line.percent === null ? "—" : `${Math.round(line.percent)}%`}
          detail={line && line.spent !== null ? `${amount(line, line.spent)}${line.incomplete ? " known spend" : ""}` : undefined}
        />
        <KpiCard
          label="Left"
          value={!line ? "—" : line.incomplete ? "Unavailable" : line.remaining === null ? "—" : amount(line, line.remaining)}
          tone={line && (line.incomplete || line.level === "red") ? "warning" : "default"}
        />
      </div>
      {lines.length === 0 ? (
        <p className="dashboard-card__empty">No activity-level budget lines. Phase budgets are shown above.</p>
      ) : (
        <TableScroller label="Activity budget lines table">
          <table className="dashboard-table">
            <thead>
              <tr>
                <th scope="col">Activity budget</th>
                <th scope="col">Used</th>
                <th scope="col">Left</th>
                <th scope="col">Status</th>
              </tr>
            </thead>
            <tbody>
              {lines.map(({ assignment, view: v }, index) => (
                <tr key={`${assignment.taskId ?? "task"}-${assignment.phaseId ?? "none"}-${index}`}>
                  <td>{taskName(assignment.taskId, assignment.phaseId)}</td>
                  <td>{v && v.spent !== null ? `${amount(v, v.spent)}${v.incomplete && v.mode === "money" ? " known" : ""}` : "—"}</td>
                  <td>{!v || v.incomplete || v.remaining === null ? "—" : amount(v, v.remaining)}</td>
                  <td>{v?.incomplete ? "Incomplete" : WARN_LABELS[v?.level ?? "none"]}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </TableScroller>
      )}
    </section>
  );
}

export function BudgetTab({ view }: { view: DashboardView }) {
  const budgetsOn = view.enabled("budgets");
  const canEditPhaseBudgets = budgetsOn && view.phasesAvailable && (view.isManager || view.project.viewerIsPm);
  return (
    <div className="dashboard-tab">
      <section className="dashboard-card" aria-labelledby="commercial-setup-title">
        <h2 className="dashboard-card__title" id="commercial-setup-title">
          Commercial setup
        </h2>
        <p className="dashboard-card__caption">Set delivery budgets and fixed-fee invoice schedules together here. Created invoices and expenses remain under Invoices &amp; expenses.</p>
      </section>
      {budgetsOn && <ProjectBudgetCard key={projectBudgetKey(view.project)} view={view} canEditPhaseBudgets={canEditPhaseBudgets} />}
      {canEditPhaseBudgets && <PhaseBudgetsCard view={view} />}
      {view.enabled("invoices") && <InvoicePlansCard view={view} />}
      {budgetsOn && <BudgetStatusCard view={view} />}
    </div>
  );
}

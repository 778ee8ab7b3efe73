import { Link } from "react-router";
import {
  FEE_KINDS,
  PER_ACTIVITY_KINDS,
  PROJECT_LEVEL_KINDS,
  activityLine,
  internalBudgetLine,
  phaseLineFromAssignments,
} from "../../../lib/projects/budgetLines";
import { hoursText } from "../../../lib/projects/hoursText";
import { ActivitiesCard } from "./ActivitiesCard";
import { BudgetHealth } from "./BudgetHealth";
import { addTimeHref, type DashboardView } from "./dashboardContext";
import { ProjectPhasesCard } from "./ProjectPhasesCard";
import { TableScroller } from "./TableScroller";

function PhaseSummary({ view }: { view: DashboardView }) {
  const { phases, commercialBudgets, budgetStatus } = view.dashboard;
  const budgetBy = budgetStatus.budgetBy;
  const threshold = budgetStatus.overBudgetPct ?? view.project.overBudgetPct;
  const budgetsOn = view.enabled("budgets");
  return (
    <section className="dashboard-card" aria-labelledby="phase-summary-title">
      <h2 className="dashboard-card__title" id="phase-summary-title">
        Phase summary
      </h2>
      <TableScroller label="Phase summary table">
        <table className="dashboard-table">
          <thead>
            <tr>
              <th scope="col">Phase</th>
              <th scope="col">Entries</th>
              <th scope="col">Time used</th>
              {budgetsOn && <th scope="col">Budget usage</th>}
              <th scope="col">
                <span className="visually-hidden">Actions</span>
              </th>
            </tr>
          </thead>
          <tbody>
            {phases.map((phase) => {
              const scope = commercialBudgets.find((budget) => budget.phaseId === phase.id);
              const internal = scope ? internalBudgetLine(scope) : undefined;
              const derived = PER_ACTIVITY_KINDS.has(budgetBy)
                ? phaseLineFromAssignments(budgetStatus.assignments.filter((line) => (line.phaseId ?? null) === phase.id), threshold)
                : undefined;
              const emptyLabel = scope?.state === "unvalued" ? "Budget needs rates" : PROJECT_LEVEL_KINDS.has(budgetBy) ? "Shared project budget" : "No phase budget";
              const name = phase.name || "Unnamed phase";
              return (
                <tr key={phase.id}>
                  <td>
                    <button type="button" className="link-button" onClick={() => view.showTime({ phaseId: phase.id })}>
                      {name}
                    </button>
                  </td>
                  <td>{phase.entryCount}</td>
                  <td>{hoursText(phase.hoursSeconds)}</td>
                  {budgetsOn && (
                    <td>
                      <BudgetHealth line={internal ?? derived} feeMode={!internal && FEE_KINDS.has(budgetBy)} emptyLabel={emptyLabel} />
                    </td>
                  )}
                  <td className="dashboard-table__actions">
                    <Link className="button button--ghost" to={addTimeHref(view.project.id, phase.id)} aria-label={`Add time to ${name}`}>
                      Add time
                    </Link>
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </TableScroller>
    </section>
  );
}

function ActivitySummary({ view }: { view: DashboardView }) {
  const { tasks, budgetStatus } = view.dashboard;
  const budgetBy = budgetStatus.budgetBy;
  const budgetsOn = view.enabled("budgets");
  const emptyLabel = budgetBy === "none" ? "No budget configured" : PROJECT_LEVEL_KINDS.has(budgetBy) ? "Shared project budget" : "No activity budget";
  return (
    <section className="dashboard-card" aria-labelledby="activity-summary-title">
      <h2 className="dashboard-card__title" id="activity-summary-title">
        Activity summary
      </h2>
      <TableScroller label="Activity summary table">
        <table className="dashboard-table">
          <thead>
            <tr>
              <th scope="col">Activity</th>
              <th scope="col">Phase</th>
              <th scope="col">Entries</th>
              <th scope="col">Time used</th>
              {budgetsOn && <th scope="col">Budget usage</th>}
              <th scope="col">
                <span className="visually-hidden">Actions</span>
              </th>
            </tr>
          </thead>
          <tbody>
            {tasks.map((task) => (
              <tr key={task.id}>
                <td>
                  <button type="button" className="link-button" onClick={() => view.showTime({ taskId: task.taskId, phaseId: task.phaseId ?? undefined })}>
                    {task.name}
                  </button>
                </td>
                <td>{task.phaseName || "—"}</td>
                <td>{task.entryCount}</td>
                <td>{hoursText(task.hoursSeconds)}</td>
                {budgetsOn && (
                  <td>
                    <BudgetHealth line={activityLine(budgetStatus.assignments, budgetBy, task.taskId, task.phaseId)} feeMode={FEE_KINDS.has(budgetBy)} emptyLabel={emptyLabel} />
                  </td>
                )}
                <td className="dashboard-table__actions">
                  <Link className="button button--ghost" to={addTimeHref(view.project.id, task.phaseId, task.taskId)} aria-label={`Add time to ${task.name}`}>
                    Add time
                  </Link>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </TableScroller>
    </section>
  );
}

export function WorkTab({ view }: { view: DashboardView }) {
  return (
    <div className="dashboard-tab">
      {view.isManager && view.enabled("project_phases") && <ProjectPhasesCard view={view} />}
      {view.isManager && <ActivitiesCard view={view} />}
      {view.phasesAvailable && <PhaseSummary view={view} />}
      <ActivitySummary view={view} />
      <p className="dashboard-card__caption">Click any phase or activity to view the matching timesheet entries.</p>
    </div>
  );
}

import { useState } from "react";
import { Banner } from "../../../components/Banner";
import { phaseBudgetBody, type PhaseBudgetForm } from "../../../lib/projects/budgetForms";
import { minorAsAmountText, secondsAsHoursText } from "../../../lib/projects/amounts";
import { saveInternalBudget, type BudgetMeasure, type CommercialBudget } from "../../../lib/projects/dashboardApi";
import { hoursText } from "../../../lib/projects/hoursText";
import { moneyText } from "../../../lib/projects/moneyText";
import type { DashboardView } from "./dashboardContext";
import { CheckField, SelectField, TextField } from "./FormField";
import { TableScroller } from "./TableScroller";

export const MEASURE_LABELS: Record<BudgetMeasure, string> = { effort_hours: "Hours", labour_cost: "Labour cost", chargeable_value: "Chargeable value" };
const STATE_LABELS: Record<string, string> = { unconfigured: "Not set", unvalued: "Needs rates", exceeded: "Over budget", warning: "Approaching limit" };

function isMeasure(value: string | null): value is BudgetMeasure {
  return value === "effort_hours" || value === "labour_cost" || value === "chargeable_value";
}

function amountText(budget: CommercialBudget, amount: number | null): string {
  if (amount === null) return "—";
  return budget.measure === "effort_hours" ? hoursText(amount) : moneyText(amount, budget.currency);
}

function formOf(budget: CommercialBudget): PhaseBudgetForm {
  const measure = isMeasure(budget.measure) ? budget.measure : "effort_hours";
  const amount = budget.budgetId ? (measure === "effort_hours" ? secondsAsHoursText(budget.amount) : minorAsAmountText(budget.amount)) : "";
  return { measure, amount, alert: String(budget.warningPercent ?? 80), monthly: budget.resetPeriod === "monthly" };
}

/** Internal delivery targets per phase scope, apart from customer pricing. */
export function PhaseBudgetsCard({ view }: { view: DashboardView }) {
  const { project } = view;
  const scopes = view.dashboard.commercialBudgets.filter((budget) => budget.phaseId !== null);
  const [editing, setEditing] = useState<{ scopeId: string; form: PhaseBudgetForm } | undefined>();
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | undefined>();
  const currency = project.effectiveCurrency ?? project.currencyOverride;

  const save = async (scopeId: string, form: PhaseBudgetForm) => {
    const built = phaseBudgetBody(form, { scopeId, clientId: project.clientId, currency }, new Date());
    if (!built.ok) {
      setError(built.error);
      return;
    }
    setSaving(true);
    setError(undefined);
    try {
      await saveInternalBudget(built.body.clientId, built.body.body);
      setEditing(undefined);
      await view.reload();
    } catch {
      setError("Failed to save the phase budget");
    } finally {
      setSaving(false);
    }
  };

  return (
    <section className="dashboard-card" aria-labelledby="phase-budgets-title">
      <h2 className="dashboard-card__title" id="phase-budgets-title">
        Phase budgets
      </h2>
      <p className="dashboard-card__caption">Set a delivery target for each phase. These internal budgets are separate from customer pricing and invoice amounts.</p>
      {error && <Banner variant="danger">{error}</Banner>}
      {scopes.length === 0 ? (
        <p className="dashboard-card__empty">Add a phase before setting phase budgets.</p>
      ) : (
        <TableScroller label="Phase budgets table">
          <table className="dashboard-table">
            <thead>
              <tr>
                <th scope="col">Phase</th>
                <th scope="col">Budget</th>
                <th scope="col">Used</th>
                <th scope="col">Remaining</th>
                <th scope="col">Status</th>
                <th scope="col">
                  <span className="visually-hidden">Actions</span>
                </th>
              </tr>
            </thead>
            <tbody>
              {scopes.map((budget) => {
                const set = Boolean(budget.budgetId);
                const measureLabel = isMeasure(budget.measure) ? MEASURE_LABELS[budget.measure] : "";
                const form = editing?.scopeId === budget.scopeId ? editing.form : undefined;
                const state = budget.state ?? "unconfigured";
                return (
                  <tr key={budget.scopeId}>
                    <td>{budget.scopeName}</td>
                    {form ? (
                      <td colSpan={4}>
                        <div className="dashboard-form dashboard-form--inline" role="group" aria-label={`Budget of ${budget.scopeName}`}>
                          <SelectField
                            label="Budget type"
                            value={form.measure}
                            options={(Object.keys(MEASURE_LABELS) as BudgetMeasure[]).map((m) => ({ value: m, label: MEASURE_LABELS[m] }))}
                            onChange={(measure) => setEditing({ scopeId: budget.scopeId, form: { ...form, measure: measure as BudgetMeasure } })}
                          />
                          <TextField
                            label={`Budget (${form.measure === "effort_hours" ? "hours" : (currency ?? "")})`}
                            inputMode="decimal"
                            value={form.amount}
                            onChange={(amount) => setEditing({ scopeId: budget.scopeId, form: { ...form, amount } })}
                          />
                          <TextField label="Alert at (%)" inputMode="decimal" value={form.alert} onChange={(alert) => setEditing({ scopeId: budget.scopeId, form: { ...form, alert } })} />
                          <CheckField label="Reset monthly" checked={form.monthly} onChange={(monthly) => setEditing({ scopeId: budget.scopeId, form: { ...form, monthly } })} />
                        </div>
                      </td>
                    ) : (
                      <>
                        <td>{set ? `${amountText(budget, budget.amount)} ${measureLabel}${budget.resetPeriod === "monthly" ? " · Monthly" : ""}` : "No phase budget"}</td>
                        <td>{set ? amountText(budget, budget.usedAmount) : "—"}</td>
                        <td>{set ? amountText(budget, budget.remainingAmount) : "—"}</td>
                        <td>
                          {STATE_LABELS[state] ?? "On track"}
                          {set && budget.percentUsed !== null && <span className="dashboard-table__sub">{Math.round(budget.percentUsed)}% used</span>}
                        </td>
                      </>
                    )}
                    <td className="dashboard-table__actions">
                      {form ? (
                        <>
                          <button type="button" className="button button--primary" disabled={saving} onClick={() => void save(budget.scopeId, form)}>
                            {saving ? "Saving…" : "Save"}
                          </button>
                          <button type="button" className="button button--ghost" onClick={() => setEditing(undefined)}>
                            Cancel
                          </button>
                        </>
                      ) : (
                        <button type="button" className="button button--ghost" aria-label={`${set ? "Edit budget" : "Set hours"} for ${budget.scopeName}`} onClick={() => setEditing({ scopeId: budget.scopeId, form: formOf(budget) })}>
                          {set ? "Edit budget" : "Set hours"}
                        </button>
                      )}
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </TableScroller>
      )}
    </section>
  );
}

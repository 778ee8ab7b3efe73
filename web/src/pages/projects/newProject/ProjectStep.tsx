import { useId } from "react";
import { BILL_BY_LABELS, BUDGET_BY_LABELS, isProjectLevelBudget, TYPE_LABELS } from "../../../lib/projects/labels";
import { BILL_BY, PROJECT_TYPES, type BillBy, type BudgetBy, type ProjectType } from "../../../lib/projects/project";
import type { Client } from "../../../lib/projects/projectsApi";
import type { ProjectDraft } from "../../../lib/projects/wizardDrafts";

const BUDGET_CHOICES: readonly BudgetBy[] = ["none", "project_hours", "project_fees", "task_hours", "task_fees", "person_hours"];

interface Props {
  draft: ProjectDraft;
  onChange: (change: Partial<ProjectDraft>) => void;
  clients: readonly Client[] | undefined;
  currency: string;
  budgetsOn: boolean;
}

export function ProjectStep({ draft, onChange, clients, currency, budgetsOn }: Props) {
  const rateId = useId();
  const rateHintId = useId();
  const activeClients = clients?.filter((c) => c.isActive);
  return (
    <div className="wizard-step">
      {activeClients && (
        <>
          <label className="field">
            <span className="field__label">Client</span>
            <select className="field__control" value={draft.clientId} onChange={(e) => onChange({ clientId: e.target.value })}>
              <option value="">— new client —</option>
              {activeClients.map((c) => (
                <option key={c.id} value={c.id}>
                  {c.name}
                </option>
              ))}
            </select>
          </label>
          {draft.clientId === "" && (
            <label className="field">
              <span className="field__label">New client name</span>
              <input
                className="field__control"
                value={draft.newClientName}
                placeholder="Acme Inc."
                maxLength={255}
                onChange={(e) => onChange({ newClientName: e.target.value })}
              />
            </label>
          )}
        </>
      )}
      <label className="field">
        <span className="field__label">Project name</span>
        <input
          className="field__control"
          value={draft.name}
          placeholder="Website redesign"
          maxLength={255}
          onChange={(e) => onChange({ name: e.target.value })}
        />
      </label>
      <div className="wizard-step__row">
        <label className="field">
          <span className="field__label">Type</span>
          <select className="field__control" value={draft.type} onChange={(e) => onChange({ type: e.target.value as ProjectType })}>
            {PROJECT_TYPES.map((t) => (
              <option key={t} value={t}>
                {TYPE_LABELS[t]}
              </option>
            ))}
          </select>
        </label>
        <label className="field">
          <span className="field__label">Bill by</span>
          <select className="field__control" value={draft.billBy} onChange={(e) => onChange({ billBy: e.target.value as BillBy })}>
            {BILL_BY.map((b) => (
              <option key={b} value={b}>
                {BILL_BY_LABELS[b]}
              </option>
            ))}
          </select>
        </label>
      </div>
      {draft.type === "tm" && draft.billBy === "project" && (
        <div className="field">
          <label htmlFor={rateId} className="field__label">
            Project hourly rate ({currency})
          </label>
          <input
            id={rateId}
            className="field__control"
            inputMode="decimal"
            value={draft.hourlyRate}
            placeholder="150.00"
            aria-describedby={rateHintId}
            onChange={(e) => onChange({ hourlyRate: e.target.value })}
          />
          <span id={rateHintId} className="field__hint">
            Used when time is billed at one project-wide rate.
          </span>
        </div>
      )}
      {draft.type === "fixed" && (
        <label className="field">
          <span className="field__label">Fixed fee ({currency})</span>
          <input className="field__control" inputMode="decimal" value={draft.fixedFee} onChange={(e) => onChange({ fixedFee: e.target.value })} />
        </label>
      )}
      {budgetsOn && (
        <>
          <label className="field">
            <span className="field__label">Project budget</span>
            <select className="field__control" value={draft.budgetBy} onChange={(e) => onChange({ budgetBy: e.target.value as BudgetBy })}>
              {BUDGET_CHOICES.map((b) => (
                <option key={b} value={b}>
                  {BUDGET_BY_LABELS[b]}
                </option>
              ))}
            </select>
          </label>
          {draft.budgetBy !== "none" && (
            <div className="wizard-step__row">
              {isProjectLevelBudget(draft.budgetBy) && (
                <label className="field">
                  <span className="field__label">Budget ({draft.budgetBy === "project_hours" ? "hours" : currency})</span>
                  <input
                    className="field__control"
                    inputMode="decimal"
                    value={draft.budgetAmount}
                    onChange={(e) => onChange({ budgetAmount: e.target.value })}
                  />
                </label>
              )}
              <label className="field">
                <span className="field__label">Alert at (%)</span>
                <input
                  className="field__control"
                  inputMode="decimal"
                  value={draft.overBudgetPct}
                  onChange={(e) => onChange({ overBudgetPct: e.target.value })}
                />
              </label>
              <label className="field field--inline">
                <input type="checkbox" checked={draft.budgetIsMonthly} onChange={(e) => onChange({ budgetIsMonthly: e.target.checked })} />
                <span className="field__label">Monthly budget</span>
              </label>
            </div>
          )}
        </>
      )}
    </div>
  );
}

import { useCallback, useEffect, useId, useState } from "react";
import { listActiveMembers, type PickerMember } from "../../../lib/projects/allocationsApi";
import type { BudgetBy } from "../../../lib/projects/project";
import { isActivityBudget, type ActivityRow } from "../../../lib/templates/builder";
import type { ProjectTemplate } from "../../../lib/templates/template";
import { rowLabel } from "../../../lib/templates/templateStart";
import { listTemplates } from "../../../lib/templates/templatesApi";

export interface TemplateLookups {
  templates: ProjectTemplate[];
  members: PickerMember[] | undefined;
  membersFailed: boolean;
  /** Reads the templates again (after the Service refused a changed one) and answers them. */
  reloadTemplates: () => Promise<ProjectTemplate[]>;
}

/**
 * The templates a start may use and the people who may manage the project.
 * Without templates the dialog is the wizard alone, so a failed read of
 * templates leaves the "Start from" choice out rather than blocking it.
 */
export function useTemplateLookups(): TemplateLookups {
  const [templates, setTemplates] = useState<ProjectTemplate[]>([]);
  const [members, setMembers] = useState<PickerMember[] | undefined>();
  const [membersFailed, setMembersFailed] = useState(false);
  useEffect(() => {
    let live = true;
    listTemplates().then(
      (list) => live && setTemplates(list),
      () => undefined,
    );
    listActiveMembers().then(
      (list) => live && setMembers(list),
      () => live && setMembersFailed(true),
    );
    return () => {
      live = false;
    };
  }, []);
  const reloadTemplates = useCallback(async () => {
    const list = await listTemplates();
    setTemplates(list);
    return list;
  }, []);
  return { templates, members, membersFailed, reloadTemplates };
}

export function StartFromSelect({ templates, value, onChange }: { templates: readonly ProjectTemplate[]; value: string; onChange: (id: string) => void }) {
  return (
    <label className="field">
      <span className="field__label">Start from</span>
      <select className="field__control" value={value} onChange={(event) => onChange(event.target.value)}>
        <option value="">Blank project</option>
        {templates.map((t) => (
          <option key={t.id} value={t.id}>
            {t.visibility === "personal" ? `${t.name} (Only me)` : t.name}
          </option>
        ))}
      </select>
    </label>
  );
}

interface FieldsProps {
  template: ProjectTemplate;
  rows: readonly ActivityRow[];
  onRowsChange: (rows: ActivityRow[]) => void;
  budgetBy: BudgetBy;
  currency: string;
  lookups: TemplateLookups;
  projectManagerId: string;
  onProjectManagerChange: (id: string) => void;
}

/** The template start's allocations to review and its project manager. */
export function TemplateStartFields({ template, rows, onRowsChange, budgetBy, currency, lookups, projectManagerId, onProjectManagerChange }: FieldsProps) {
  const pmId = useId();
  const headingId = useId();
  const phaseNames = new Map(template.definition.phases.map((p) => [p.phase_id, p.name]));
  const withBudget = isActivityBudget(budgetBy);
  const budgetUnit = budgetBy === "task_hours" ? "hours" : currency;
  const edit = (index: number, patch: Partial<ActivityRow>) => onRowsChange(rows.map((row, i) => (i === index ? { ...row, ...patch } : row)));

  return (
    <>
      <p className="wizard-step__note">Template values are defaults. Review and change budgets, billing and activities below.</p>
      {template.definition.require_project_manager && (
        <div className="field">
          <label className="field__label" htmlFor={pmId}>
            Project manager
          </label>
          <select id={pmId} className="field__control" required value={projectManagerId} onChange={(event) => onProjectManagerChange(event.target.value)}>
            <option value="">Select a project manager…</option>
            {(lookups.members ?? []).map((m) => (
              <option key={m.userId} value={m.userId}>
                {m.name}
              </option>
            ))}
          </select>
          {lookups.membersFailed && <span className="field__hint">Failed to load members</span>}
        </div>
      )}
      <section className="template-allocations" aria-labelledby={headingId}>
        <h3 id={headingId} className="wizard-step__title">
          Activities
        </h3>
        {rows.length === 0 ? (
          <p className="field__hint">No activities added yet.</p>
        ) : (
          <div className="template-allocations__scroller">
            <table className="template-allocations__table">
              <thead>
                <tr>
                  <th scope="col">Activity</th>
                  <th scope="col">Billable</th>
                  <th scope="col">Rate ({currency})</th>
                  {withBudget && <th scope="col">Budget ({budgetUnit})</th>}
                </tr>
              </thead>
              <tbody>
                {rows.map((row, index) => {
                  const label = rowLabel(row, phaseNames);
                  return (
                    <tr key={`${row.taskId}:${row.phaseId ?? ""}`}>
                      <th scope="row">{label}</th>
                      <td>
                        <input type="checkbox" aria-label={`Billable: ${label}`} checked={row.billable} onChange={(event) => edit(index, { billable: event.target.checked })} />
                      </td>
                      <td>
                        <input
                          className="field__control template-allocations__rate"
                          inputMode="decimal"
                          aria-label={`Rate: ${label}`}
                          value={row.rate}
                          onChange={(event) => edit(index, { rate: event.target.value })}
                        />
                      </td>
                      {withBudget && (
                        <td>
                          <input
                            className="field__control template-allocations__rate"
                            inputMode="decimal"
                            aria-label={`Budget: ${label}`}
                            value={row.budget}
                            onChange={(event) => edit(index, { budget: event.target.value })}
                          />
                        </td>
                      )}
                    </tr>
                  );
                })}
              </tbody>
            </table>
          </div>
        )}
      </section>
    </>
  );
}

import { useId, useState, type FormEvent } from "react";
import { Banner } from "../../components/Banner";
import { TemplateVisibilitySelect } from "../../components/TemplateVisibilitySelect";
import { BILL_BY_LABELS, BUDGET_BY_LABELS, isHoursBudget, isProjectLevelBudget } from "../../lib/projects/labels";
import { BILL_BY, type BillBy, type BudgetBy, type ProjectType } from "../../lib/projects/project";
import { labelWithCurrency } from "../../lib/format/money";
import { failureText } from "../../lib/projects/failureText";
import {
  addPreparedRow,
  builderProblem,
  chooseActivity,
  emptyBuilderDraft,
  isActivityBudget,
  isRowAdded,
  removeRow,
  templateDefinition,
  togglePhase,
  type BuilderActivity,
  type BuilderDraft,
  type NamedPhase,
} from "../../lib/templates/builder";
import { createTemplate } from "../../lib/templates/templatesApi";
import { CheckField, SelectField, TextField } from "../projects/dashboard/FormField";

// The builder's own order of project types: a fixed fee is the default.
const TYPE_CHOICES: { value: ProjectType; label: string }[] = [
  { value: "fixed", label: "Fixed fee" },
  { value: "tm", label: "Time & materials" },
  { value: "non_billable", label: "Non-billable" },
];
const BUDGET_CHOICES: readonly BudgetBy[] = ["none", "project_hours", "project_fees", "task_hours", "task_fees", "person_hours"];

interface Props {
  /** Active catalog phases, each name once. */
  phases: readonly NamedPhase[];
  /** Active activities. */
  activities: readonly BuilderActivity[];
  canShare: boolean;
  /** The organisation's currency, which a new project's money is in; undefined while unknown. */
  currency: string | undefined;
  onSaved: () => void;
}

export function TemplateBuilder({ phases, activities, canShare, currency, onSaved }: Props) {
  const [draft, setDraft] = useState<BuilderDraft>(emptyBuilderDraft);
  const [rowError, setRowError] = useState<string | undefined>();
  const [error, setError] = useState<string | undefined>();
  const [saving, setSaving] = useState(false);
  const headingId = useId();

  const change = (patch: Partial<BuilderDraft>) => setDraft((current) => ({ ...current, ...patch }));
  const prepare = (patch: Partial<BuilderDraft["prepared"]>) => setDraft((current) => ({ ...current, prepared: { ...current.prepared, ...patch } }));
  const phaseNames = new Map(draft.phases.map((p) => [p.id, p.name]));
  const activityBudget = isActivityBudget(draft.budgetBy);
  const budgetLabel = (hours: boolean) => (hours ? "Budget (hours)" : labelWithCurrency("Budget", currency));

  const addRow = () => {
    const result = addPreparedRow(draft, activities);
    if (!result.ok) {
      setRowError(result.message);
      return;
    }
    setRowError(undefined);
    setDraft(result.draft);
  };

  const save = async (event: FormEvent) => {
    event.preventDefault();
    if (saving) return;
    const problem = builderProblem(draft);
    setError(problem);
    if (problem) return;
    setSaving(true);
    try {
      await createTemplate({
        name: draft.name.trim(),
        description: draft.description.trim() || null,
        visibility: draft.visibility,
        definition: templateDefinition(draft),
      });
      setDraft(emptyBuilderDraft());
      onSaved();
    } catch (failure) {
      setError(failureText(failure, "Failed to save template"));
    } finally {
      setSaving(false);
    }
  };

  return (
    <section className="admin-card template-builder" aria-labelledby={headingId}>
      <h2 id={headingId} className="admin-card__title">
        Build a template from scratch
      </h2>
      <form className="admin-form" onSubmit={(event) => void save(event)} noValidate>
        <div className="admin-form__row">
          <TextField label="Template name" value={draft.name} placeholder="Website implementation" maxLength={255} onChange={(name) => change({ name })} />
          <TextField label="Description" value={draft.description} placeholder="When should this template be used?" onChange={(description) => change({ description })} />
        </div>
        <TemplateVisibilitySelect value={draft.visibility} onChange={(visibility) => change({ visibility })} canShare={canShare} />

        <fieldset>
          <legend>Billing and budget defaults</legend>
          <div className="admin-form__row">
            <SelectField label="Project type" value={draft.type} options={TYPE_CHOICES} onChange={(type) => change({ type: type as ProjectType })} />
            <SelectField
              label="Bill by"
              value={draft.billBy}
              options={BILL_BY.map((b) => ({ value: b, label: BILL_BY_LABELS[b] }))}
              onChange={(billBy) => change({ billBy: billBy as BillBy })}
            />
            {draft.type === "tm" && draft.billBy === "project" && (
              <TextField label={labelWithCurrency("Hourly rate", currency)} type="number" min={0} step={0.01} value={draft.hourlyRate} onChange={(hourlyRate) => change({ hourlyRate })} />
            )}
            {draft.type === "fixed" && <TextField label={labelWithCurrency("Fixed fee", currency)} type="number" min={0} step={0.01} value={draft.fixedFee} onChange={(fixedFee) => change({ fixedFee })} />}
            <SelectField
              label="Budget by"
              value={draft.budgetBy}
              options={BUDGET_CHOICES.map((b) => ({ value: b, label: BUDGET_BY_LABELS[b] }))}
              onChange={(budgetBy) => change({ budgetBy: budgetBy as BudgetBy })}
            />
            {isProjectLevelBudget(draft.budgetBy) && (
              <TextField
                label={budgetLabel(isHoursBudget(draft.budgetBy))}
                type="number"
                min={0}
                step={isHoursBudget(draft.budgetBy) ? 0.25 : 0.01}
                value={draft.budgetAmount}
                onChange={(budgetAmount) => change({ budgetAmount })}
              />
            )}
            {draft.budgetBy !== "none" && (
              <TextField label="Alert at (%)" type="number" min={0} max={100} value={draft.overBudgetPct} onChange={(overBudgetPct) => change({ overBudgetPct })} />
            )}
          </div>
          {draft.budgetBy !== "none" && <CheckField label="Monthly budget" checked={draft.budgetIsMonthly} onChange={(budgetIsMonthly) => change({ budgetIsMonthly })} />}
        </fieldset>

        <fieldset>
          <legend>Phases</legend>
          {phases.length === 0 ? (
            <p className="admin-card__text">No active phases in the catalog.</p>
          ) : (
            <ul className="template-builder__phases">
              {phases.map((phase) => {
                const position = draft.phases.findIndex((p) => p.id === phase.id);
                return (
                  <li key={phase.id}>
                    <label className="check-field">
                      <input type="checkbox" checked={position >= 0} onChange={(event) => setDraft((current) => togglePhase(current, phase, event.target.checked))} />
                      {phase.name}
                    </label>
                    {/* The order is read out by the hint below; the number is for the eye. */}
                    {position >= 0 && (
                      <span className="badge" aria-hidden="true">
                        {position + 1}
                      </span>
                    )}
                  </li>
                );
              })}
            </ul>
          )}
          <p className="field__hint" aria-live="polite">
            {draft.phases.length > 0 ? `Phase order: ${draft.phases.map((p) => p.name).join(", ")}` : "Phases are ordered as you tick them."}
          </p>
        </fieldset>

        <fieldset>
          <legend>Activities</legend>
          <p className="admin-card__text">Add an activity once for each phase where it should be available.</p>
          <div className="admin-form__row">
            <SelectField
              label="Phase"
              value={draft.prepared.phaseId}
              options={[{ value: "", label: "No phase" }, ...draft.phases.map((p) => ({ value: p.id, label: p.name }))]}
              onChange={(phaseId) => prepare({ phaseId })}
            />
            <SelectField
              label="Activity"
              value={draft.prepared.taskId}
              options={[
                { value: "", label: "— select —" },
                ...activities.map((a) => {
                  const added = isRowAdded(draft.rows, a.id, draft.prepared.phaseId);
                  return { value: a.id, label: added ? `${a.name} (already added)` : a.name, disabled: added };
                }),
              ]}
              onChange={(taskId) =>
                setDraft((current) => ({ ...current, prepared: chooseActivity(current.prepared, activities.find((a) => a.id === taskId)) }))
              }
            />
            <TextField label={labelWithCurrency("Rate", currency)} type="number" min={0} step={0.01} value={draft.prepared.rate} onChange={(rate) => prepare({ rate })} />
            {activityBudget && (
              <TextField
                label={budgetLabel(draft.budgetBy === "task_hours")}
                type="number"
                min={0}
                step={draft.budgetBy === "task_hours" ? 0.25 : 0.01}
                value={draft.prepared.budget}
                onChange={(budget) => prepare({ budget })}
              />
            )}
          </div>
          <div className="admin-card__actions">
            <CheckField label="Billable" checked={draft.prepared.billable} onChange={(billable) => prepare({ billable })} />
            <button type="button" className="button button--secondary" onClick={addRow}>
              Add activity
            </button>
          </div>
          {rowError && <Banner variant="danger">{rowError}</Banner>}
          {draft.rows.length === 0 ? (
            <p className="admin-card__text">No activities added yet.</p>
          ) : (
            <div className="admin-table__scroller">
              <table className="admin-table">
                <caption className="visually-hidden">Activities of the template</caption>
                <thead>
                  <tr>
                    <th scope="col">Activity</th>
                    <th scope="col">Phase</th>
                    <th scope="col">Billable</th>
                    <th scope="col">Rate</th>
                    <th scope="col">Budget</th>
                    <th scope="col">
                      <span className="visually-hidden">Actions</span>
                    </th>
                  </tr>
                </thead>
                <tbody>
                  {draft.rows.map((row, index) => {
                    const phaseName = row.phaseId === null ? "No phase" : (phaseNames.get(row.phaseId) ?? "Selected phase");
                    return (
                      <tr key={`${row.taskId}:${row.phaseId ?? ""}`}>
                        <td>{row.name}</td>
                        <td>{phaseName}</td>
                        <td>{row.billable ? "Yes" : "No"}</td>
                        <td>{row.rate || "—"}</td>
                        <td>{(activityBudget && row.budget) || "—"}</td>
                        <td>
                          <button
                            type="button"
                            className="button button--ghost"
                            aria-label={`Remove ${row.name} (${phaseName})`}
                            onClick={() => setDraft((current) => removeRow(current, index))}
                          >
                            Remove
                          </button>
                        </td>
                      </tr>
                    );
                  })}
                </tbody>
              </table>
            </div>
          )}
        </fieldset>

        <CheckField
          label="Ask for a project manager when this template is used"
          checked={draft.requireProjectManager}
          onChange={(requireProjectManager) => change({ requireProjectManager })}
        />
        {error && <Banner variant="danger">{error}</Banner>}
        <div className="admin-card__actions">
          <button type="submit" className="button button--primary" disabled={saving}>
            {saving ? "Saving…" : "Save template"}
          </button>
        </div>
      </form>
    </section>
  );
}

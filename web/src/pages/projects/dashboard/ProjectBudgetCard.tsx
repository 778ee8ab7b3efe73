import { useState, type ReactElement } from "react";
import { Banner } from "../../../components/Banner";
import { PER_ACTIVITY_KINDS, PROJECT_LEVEL_KINDS } from "../../../lib/projects/budgetLines";
import { projectBudgetBody, projectBudgetFormOf, type ProjectBudgetForm } from "../../../lib/projects/budgetForms";
import { updateProject } from "../../../lib/projects/dashboardApi";
import type { BudgetBy } from "../../../lib/projects/project";
import type { DashboardView } from "./dashboardContext";
import { CheckField, SelectField, TextField } from "./FormField";

export const BUDGET_KIND_OPTIONS: { value: BudgetBy; label: string }[] = [
  { value: "none", label: "None" },
  { value: "project_hours", label: "Project hours" },
  { value: "project_fees", label: "Project fees" },
  { value: "task_hours", label: "Activity hours" },
  { value: "task_fees", label: "Activity fees" },
  { value: "person_hours", label: "Person hours" },
];

const LOCKED = "Only organisation administrators and managers can edit the project budget.";

function jumpTo(id: string) {
  document.getElementById(id)?.scrollIntoView({ block: "start" });
}

/** The key that restarts the card: a saved budget shows as saved, other reloads keep what is typed. */
export function projectBudgetKey(project: { budgetBy: string; budgetAmount: number | null; overBudgetPct: number | null; budgetIsMonthly: boolean }): string {
  return `${project.budgetBy}|${project.budgetAmount}|${project.overBudgetPct}|${project.budgetIsMonthly}`;
}

export function ProjectBudgetCard({ view, canEditPhaseBudgets }: { view: DashboardView; canEditPhaseBudgets: boolean }) {
  const { project } = view;
  const [form, setForm] = useState<ProjectBudgetForm>(() => projectBudgetFormOf(project));
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | undefined>();

  const editable = view.isManager;
  const title = editable ? undefined : LOCKED;
  const currency = project.effectiveCurrency ?? view.dashboard.totals.currency ?? "";
  const hours = form.budgetBy === "project_hours";
  const set = (change: Partial<ProjectBudgetForm>) => setForm((current) => ({ ...current, ...change }));

  const save = async () => {
    const built = projectBudgetBody(form);
    if (!built.ok) {
      setError(built.error);
      return;
    }
    setSaving(true);
    setError(undefined);
    try {
      await updateProject(project.id, built.body);
      await view.reload();
    } catch {
      setError("Failed to save budget");
    } finally {
      setSaving(false);
    }
  };

  let caption: ReactElement | string | undefined;
  if (form.budgetBy === "none") caption = "No budget tracking for this project.";
  else if (PER_ACTIVITY_KINDS.has(form.budgetBy))
    caption = (
      <>
        This project budgets by activity — set each activity’s budget in{" "}
        <a href="#activities-card-title" onClick={(e) => (e.preventDefault(), jumpTo("activities-card-title"))}>
          Activities
        </a>{" "}
        below.
      </>
    );
  else if (form.budgetBy === "person_hours")
    caption = (
      <>
        This project budgets by person — set each person’s hours in{" "}
        <a href="#people-allocation-title" onClick={(e) => (e.preventDefault(), jumpTo("people-allocation-title"))}>
          People allocation
        </a>{" "}
        below.
      </>
    );

  return (
    <section className="dashboard-card" aria-labelledby="project-budget-title">
      <h2 className="dashboard-card__title" id="project-budget-title">
        Project budget
      </h2>
      {error && <Banner variant="danger">{error}</Banner>}
      {/* The step only paces the arrows: 12.5 hours is a fine budget, and the
          card's own checks give the messages, so the browser's are off. */}
      <form
        className="dashboard-form"
        noValidate
        onSubmit={(event) => {
          event.preventDefault();
          void save();
        }}
      >
        <SelectField label="Budget by" value={form.budgetBy} options={BUDGET_KIND_OPTIONS} disabled={!editable} onChange={(value) => set({ budgetBy: value as BudgetBy })} />
        {PROJECT_LEVEL_KINDS.has(form.budgetBy) && (
          <TextField label={`Budget (${hours ? "hours" : currency})`} type="number" min={0} step={hours ? 1 : 0.01} value={form.amount} disabled={!editable} title={title} onChange={(amount) => set({ amount })} />
        )}
        <TextField label="Over-budget alert (%)" type="number" min={0} max={100} step={1} value={form.alert} disabled={!editable} title={title} onChange={(alert) => set({ alert })} />
        <CheckField label="Monthly budget" checked={form.monthly} disabled={!editable} onChange={(monthly) => set({ monthly })} />
        {caption && <p className="dashboard-card__caption">{caption}</p>}
        {canEditPhaseBudgets && (
          <p className="dashboard-card__caption">
            To budget phases independently, set each phase’s hours or value in{" "}
            <a href="#phase-budgets-title" onClick={(e) => (e.preventDefault(), jumpTo("phase-budgets-title"))}>
              Phase budgets
            </a>{" "}
            below.
          </p>
        )}
        <div className="dashboard-form__actions">
          <button type="submit" className="button button--primary" disabled={!editable || saving} title={title}>
            {saving ? "Saving…" : "Save budget"}
          </button>
        </div>
      </form>
    </section>
  );
}

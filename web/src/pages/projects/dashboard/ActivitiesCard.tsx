import { useEffect, useState } from "react";
import { Banner } from "../../../components/Banner";
import { ConfirmDialog } from "../../../components/ConfirmDialog";
import { MoneyValue } from "../../../components/MoneyValue";
import { activityBody, activityFormOf, alreadyAllocated, budgetIsHours, type ActivityForm } from "../../../lib/projects/allocationForms";
import {
  addTaskAssignment,
  listActivities,
  listProjectPhases,
  listProjectTaskAssignments,
  removeTaskAssignment,
  updateTaskAssignment,
  type PickerActivity,
  type ProjectPhase,
  type TaskAssignment,
} from "../../../lib/projects/allocationsApi";
import { PER_ACTIVITY_KINDS } from "../../../lib/projects/budgetLines";
import { hoursText } from "../../../lib/projects/hoursText";
import type { DashboardView } from "./dashboardContext";
import { CheckField, SelectField, TextField } from "./FormField";
import { TableScroller } from "./TableScroller";

const EMPTY_FORM: ActivityForm = { phaseId: "", taskId: "", billable: true, hourlyRate: "", budget: "" };

/** Which activities the project uses, per phase, with billability, rates and budgets; admins and managers only. */
export function ActivitiesCard({ view }: { view: DashboardView }) {
  const { project } = view;
  const budgetsOn = view.enabled("budgets");
  const perActivity = PER_ACTIVITY_KINDS.has(project.budgetBy);
  const currency = project.effectiveCurrency ?? view.dashboard.totals.currency ?? "";
  const setting = { phasesAvailable: view.phasesAvailable, budgetsOn, perActivityBudget: perActivity, budgetBy: project.budgetBy };
  const budgetLabel = `Budget (${budgetIsHours(project.budgetBy) ? "hours" : currency})`;
  const [assignments, setAssignments] = useState<TaskAssignment[] | undefined>();
  const [phases, setPhases] = useState<ProjectPhase[]>([]);
  const [activities, setActivities] = useState<PickerActivity[]>([]);
  const [loadError, setLoadError] = useState<string | undefined>();
  const [adding, setAdding] = useState(false);
  const [addForm, setAddForm] = useState<ActivityForm>(EMPTY_FORM);
  const [editing, setEditing] = useState<{ id: string; form: ActivityForm } | undefined>();
  const [removing, setRemoving] = useState<TaskAssignment | undefined>();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | undefined>();
  // The card follows the project's phases: a changed set reloads it.
  const phaseKey = view.dashboard.phases.map((phase) => phase.id).join(",");

  useEffect(() => {
    let live = true;
    Promise.all([listProjectTaskAssignments(project.id), listProjectPhases(project.id)]).then(
      ([loaded, projectPhases]) => {
        if (!live) return;
        setAssignments(loaded);
        setPhases(projectPhases);
        setLoadError(undefined);
      },
      () => live && setLoadError("Failed to load activity allocations"),
    );
    return () => {
      live = false;
    };
  }, [project.id, phaseKey]);

  useEffect(() => {
    listActivities().then(setActivities, (failure: unknown) => console.warn("Activities for the picker did not load", failure));
  }, []);

  const activityName = (taskId: string) => activities.find((a) => a.id === taskId)?.name ?? view.dashboard.tasks.find((t) => t.taskId === taskId)?.name ?? "Activity";
  const phaseName = (phaseId: string | null | undefined) => (phaseId ? (phases.find((p) => p.id === phaseId)?.name ?? "Phase") : "No phase");
  const phaseOptions = [{ value: "", label: "No phase" }, ...phases.map((p) => ({ value: p.id, label: p.name }))];

  const run = async (action: () => Promise<void>, failure: string) => {
    setBusy(true);
    setError(undefined);
    try {
      await action();
      await view.reload();
    } catch {
      setError(failure);
    } finally {
      setBusy(false);
    }
  };

  const add = () => {
    const built = activityBody(addForm, setting, assignments ?? []);
    if (!built.ok) {
      setError(built.error);
      return;
    }
    void run(async () => {
      const created = await addTaskAssignment(project.id, built.body);
      setAssignments((current) => [...(current ?? []).filter((a) => a.id !== created.id), created]);
      setAddForm(EMPTY_FORM);
      setAdding(false);
    }, "Failed to add activity");
  };

  const saveEdit = (assignment: TaskAssignment, form: ActivityForm) => {
    const built = activityBody(form, setting, assignments ?? [], assignment);
    if (!built.ok) {
      setError(built.error);
      return;
    }
    void run(async () => {
      const updated = await updateTaskAssignment(assignment.id, built.body);
      setAssignments((current) => (current ?? []).map((a) => (a.id === updated.id ? updated : a)));
      setEditing(undefined);
    }, "Failed to save allocation");
  };

  const remove = (assignment: TaskAssignment) =>
    void run(async () => {
      try {
        await removeTaskAssignment(assignment.id);
        setAssignments((current) => (current ?? []).filter((a) => a.id !== assignment.id));
      } finally {
        setRemoving(undefined);
      }
    }, "Failed to remove allocation");

  const chosenPhase = view.phasesAvailable && addForm.phaseId ? addForm.phaseId : null;
  const activityOptions = [
    { value: "", label: "— select —" },
    ...activities
      .filter((a) => !a.archivedAt)
      .map((a) => {
        const taken = alreadyAllocated(assignments ?? [], a.id, chosenPhase);
        return { value: a.id, label: taken ? `${a.name} (already added)` : a.name, disabled: taken };
      }),
  ];
  const budgetCell = (amount: number | null | undefined) =>
    amount === null || amount === undefined ? "—" : budgetIsHours(project.budgetBy) ? hoursText(amount) : <MoneyValue minor={amount} currency={currency} />;
  const columns = 3 + (view.phasesAvailable ? 1 : 0) + (perActivity ? 1 : 0);

  return (
    <section className="dashboard-card" aria-labelledby="activities-card-title">
      <div className="dashboard-card__header">
        <h2 className="dashboard-card__title" id="activities-card-title">
          Activities
        </h2>
        <button type="button" className="button button--secondary" onClick={() => setAdding((open) => !open)}>
          {adding ? "Cancel" : "+ Add activity"}
        </button>
      </div>
      {perActivity && <p className="dashboard-card__caption">This project budgets by activity — set each activity’s budget here.</p>}
      {loadError && <Banner variant="danger">{loadError}</Banner>}
      {error && <Banner variant="danger">{error}</Banner>}
      {adding && (
        <form
          className="dashboard-form dashboard-form--inline"
          aria-label="Add activity"
          onSubmit={(event) => {
            event.preventDefault();
            add();
          }}
        >
          {view.phasesAvailable && <SelectField label="Phase" value={addForm.phaseId} options={phaseOptions} onChange={(phaseId) => setAddForm({ ...addForm, phaseId, taskId: "" })} />}
          <SelectField label="Activity" value={addForm.taskId} options={activityOptions} onChange={(taskId) => setAddForm({ ...addForm, taskId })} />
          <TextField label={`Hourly rate (${currency})`} placeholder="Optional" inputMode="decimal" value={addForm.hourlyRate} onChange={(hourlyRate) => setAddForm({ ...addForm, hourlyRate })} />
          {budgetsOn && perActivity && <TextField label={budgetLabel} placeholder="Optional" inputMode="decimal" value={addForm.budget} onChange={(budget) => setAddForm({ ...addForm, budget })} />}
          <CheckField label="Billable" checked={addForm.billable} onChange={(billable) => setAddForm({ ...addForm, billable })} />
          <button type="submit" className="button button--primary" disabled={busy}>
            {busy ? "Adding…" : "Add activity"}
          </button>
        </form>
      )}
      {assignments === undefined ? (
        !loadError && <p role="status">Loading…</p>
      ) : assignments.length === 0 ? (
        <p className="dashboard-card__empty">No activities added yet.</p>
      ) : (
        <TableScroller label="Activity allocations table">
          <table className="dashboard-table">
            <thead>
              <tr>
                <th scope="col">Activity</th>
                {view.phasesAvailable && <th scope="col">Phase</th>}
                <th scope="col">Billable</th>
                <th scope="col">Hourly rate</th>
                {perActivity && <th scope="col">Budget</th>}
                <th scope="col">
                  <span className="visually-hidden">Actions</span>
                </th>
              </tr>
            </thead>
            <tbody>
              {assignments.map((assignment) => {
                const name = activityName(assignment.taskId);
                if (editing?.id === assignment.id) {
                  const form = editing.form;
                  const set = (change: Partial<ActivityForm>) => setEditing({ id: assignment.id, form: { ...form, ...change } });
                  return (
                    <tr key={assignment.id}>
                      <td>{name}</td>
                      <td colSpan={columns - 1}>
                        <div className="dashboard-form dashboard-form--inline" role="group" aria-label={`Edit ${name}`}>
                          {view.phasesAvailable && <SelectField label="Phase" value={form.phaseId} options={phaseOptions} onChange={(phaseId) => set({ phaseId })} />}
                          <CheckField label="Billable" checked={form.billable} onChange={(billable) => set({ billable })} />
                          <TextField label={`Hourly rate (${currency})`} placeholder="Optional" inputMode="decimal" value={form.hourlyRate} onChange={(hourlyRate) => set({ hourlyRate })} />
                          {budgetsOn && perActivity && <TextField label={budgetLabel} placeholder="Optional" inputMode="decimal" value={form.budget} onChange={(budget) => set({ budget })} />}
                        </div>
                      </td>
                      <td className="dashboard-table__actions">
                        <button type="button" className="button button--primary" disabled={busy} onClick={() => saveEdit(assignment, form)}>
                          {busy ? "Saving…" : "Save"}
                        </button>
                        <button type="button" className="button button--ghost" onClick={() => setEditing(undefined)}>
                          Cancel
                        </button>
                      </td>
                    </tr>
                  );
                }
                return (
                  <tr key={assignment.id}>
                    <td>{name}</td>
                    {view.phasesAvailable && <td>{phaseName(assignment.phaseId)}</td>}
                    <td>{assignment.billable ? "Yes" : "No"}</td>
                    <td>
                      <MoneyValue minor={assignment.hourlyRateMinor} currency={currency} />
                    </td>
                    {perActivity && <td>{budgetCell(assignment.budgetAmount)}</td>}
                    <td className="dashboard-table__actions">
                      <button type="button" className="button button--ghost" aria-label={`Edit ${name}`} onClick={() => setEditing({ id: assignment.id, form: activityFormOf(assignment, project.budgetBy) })}>
                        Edit
                      </button>
                      <button type="button" className="button button--ghost" aria-label={`Remove ${name}`} onClick={() => setRemoving(assignment)}>
                        Remove
                      </button>
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </TableScroller>
      )}
      {removing && (
        <ConfirmDialog
          title={`Remove ${activityName(removing.taskId)}?`}
          body="This activity allocation will be removed from the project. Existing time entries are retained."
          confirmLabel="Remove activity"
          busy={busy}
          onConfirm={() => remove(removing)}
          onCancel={() => setRemoving(undefined)}
        />
      )}
    </section>
  );
}

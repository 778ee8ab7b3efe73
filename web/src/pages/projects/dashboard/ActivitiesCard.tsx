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
import { AddAllocationForm, AllocationCardHeader, AllocationEditRow, AllocationRowActions, AllocationTable, useAllocationRows } from "./AllocationRowEditor";
import type { DashboardView } from "./dashboardContext";
import { CheckField, SelectField, TextField } from "./FormField";

const EMPTY_FORM: ActivityForm = { phaseId: "", taskId: "", billable: true, hourlyRate: "", budget: "" };

/** Which activities the project uses, per phase, with billability, rates and budgets; admins and managers only. */
export function ActivitiesCard({ view }: { view: DashboardView }) {
  const { project } = view;
  const budgetsOn = view.enabled("budgets");
  const perActivity = PER_ACTIVITY_KINDS.has(project.budgetBy);
  const currency = project.effectiveCurrency ?? view.dashboard.totals.currency ?? "";
  const setting = { phasesAvailable: view.phasesAvailable, budgetsOn, perActivityBudget: perActivity, budgetBy: project.budgetBy };
  const budgetLabel = `Budget (${budgetIsHours(project.budgetBy) ? "hours" : currency})`;
  const { rows: assignments, setRows: setAssignments, adding, setAdding, addForm, setAddForm, editing, setEditing, removing, setRemoving, busy, error, ...rows } = useAllocationRows<TaskAssignment, ActivityForm>(
    view.reload,
    EMPTY_FORM,
  );
  const [phases, setPhases] = useState<ProjectPhase[]>([]);
  const [activities, setActivities] = useState<PickerActivity[]>([]);
  const [loadError, setLoadError] = useState<string | undefined>();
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
  }, [project.id, phaseKey, setAssignments]);

  useEffect(() => {
    listActivities().then(setActivities, (failure: unknown) => console.warn("Activities for the picker did not load", failure));
  }, []);

  const activityName = (taskId: string) => activities.find((a) => a.id === taskId)?.name ?? view.dashboard.tasks.find((t) => t.taskId === taskId)?.name ?? "Activity";
  const phaseName = (phaseId: string | null | undefined) => (phaseId ? (phases.find((p) => p.id === phaseId)?.name ?? "Phase") : "No phase");
  const phaseOptions = [{ value: "", label: "No phase" }, ...phases.map((p) => ({ value: p.id, label: p.name }))];

  const add = () => rows.add(activityBody(addForm, setting, assignments ?? []), (body) => addTaskAssignment(project.id, body), "Failed to add activity");
  const saveEdit = (assignment: TaskAssignment, form: ActivityForm) =>
    rows.save(activityBody(form, setting, assignments ?? [], assignment), (body) => updateTaskAssignment(assignment.id, body));
  const remove = (assignment: TaskAssignment) => rows.remove(assignment, removeTaskAssignment);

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
      <AllocationCardHeader titleId="activities-card-title" title="Activities" adding={adding} addLabel="+ Add activity" onToggle={() => setAdding((open) => !open)} />
      {perActivity && <p className="dashboard-card__caption">This project budgets by activity — set each activity’s budget here.</p>}
      {loadError && <Banner variant="danger">{loadError}</Banner>}
      {error && <Banner variant="danger">{error}</Banner>}
      {adding && (
        <AddAllocationForm label="Add activity" submitLabel="Add activity" busy={busy} onSubmit={add}>
          {view.phasesAvailable && <SelectField label="Phase" value={addForm.phaseId} options={phaseOptions} onChange={(phaseId) => setAddForm({ ...addForm, phaseId, taskId: "" })} />}
          <SelectField label="Activity" value={addForm.taskId} options={activityOptions} onChange={(taskId) => setAddForm({ ...addForm, taskId })} />
          <TextField label={`Hourly rate (${currency})`} placeholder="Optional" inputMode="decimal" value={addForm.hourlyRate} onChange={(hourlyRate) => setAddForm({ ...addForm, hourlyRate })} />
          {budgetsOn && perActivity && <TextField label={budgetLabel} placeholder="Optional" inputMode="decimal" value={addForm.budget} onChange={(budget) => setAddForm({ ...addForm, budget })} />}
          <CheckField label="Billable" checked={addForm.billable} onChange={(billable) => setAddForm({ ...addForm, billable })} />
        </AddAllocationForm>
      )}
      <AllocationTable
        rows={assignments}
        loadError={loadError}
        emptyText="No activities added yet."
        label="Activity allocations table"
        headers={
          <>
            <th scope="col">Activity</th>
            {view.phasesAvailable && <th scope="col">Phase</th>}
            <th scope="col">Billable</th>
            <th scope="col">Hourly rate</th>
            {perActivity && <th scope="col">Budget</th>}
          </>
        }
      >
        {(assignments ?? []).map((assignment) => {
          const name = activityName(assignment.taskId);
          if (editing?.id === assignment.id) {
            const form = editing.form;
            const set = (change: Partial<ActivityForm>) => setEditing({ id: assignment.id, form: { ...form, ...change } });
            return (
              <AllocationEditRow key={assignment.id} name={name} colSpan={columns - 1} busy={busy} onSave={() => saveEdit(assignment, form)} onCancel={() => setEditing(undefined)}>
                {view.phasesAvailable && <SelectField label="Phase" value={form.phaseId} options={phaseOptions} onChange={(phaseId) => set({ phaseId })} />}
                <CheckField label="Billable" checked={form.billable} onChange={(billable) => set({ billable })} />
                <TextField label={`Hourly rate (${currency})`} placeholder="Optional" inputMode="decimal" value={form.hourlyRate} onChange={(hourlyRate) => set({ hourlyRate })} />
                {budgetsOn && perActivity && <TextField label={budgetLabel} placeholder="Optional" inputMode="decimal" value={form.budget} onChange={(budget) => set({ budget })} />}
              </AllocationEditRow>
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
              <AllocationRowActions name={name} onEdit={() => setEditing({ id: assignment.id, form: activityFormOf(assignment, project.budgetBy) })} onRemove={() => setRemoving(assignment)} />
            </tr>
          );
        })}
      </AllocationTable>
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

import { useEffect, useState } from "react";
import { Banner } from "../../../components/Banner";
import { ConfirmDialog } from "../../../components/ConfirmDialog";
import { MoneyValue } from "../../../components/MoneyValue";
import { budgetIsHours, EMPTY_PERSON_FORM, personBody, personFormOf, type PersonForm } from "../../../lib/projects/allocationForms";
import {
  addUserAssignment,
  listActiveMembers,
  listProjectUserAssignments,
  removeUserAssignment,
  updateUserAssignment,
  type PickerMember,
  type UserAssignment,
} from "../../../lib/projects/allocationsApi";
import { hoursText } from "../../../lib/projects/hoursText";
import { AddAllocationForm, AllocationCardHeader, AllocationEditRow, AllocationRowActions, AllocationTable, useAllocationRows } from "./AllocationRowEditor";
import type { DashboardView } from "./dashboardContext";
import { CheckField, SelectField, TextField } from "./FormField";

const DEFAULT_RATES_TITLE = (which: string) => `This person is using their default rates. Clear “Default rates” to enter a project-specific ${which} rate.`;

function PersonFields({ form, onChange, currency, canSeeCosts, budgetsOn, budgetBy, edit }: { form: PersonForm; onChange: (form: PersonForm) => void; currency: string; canSeeCosts: boolean; budgetsOn: boolean; budgetBy: string; edit: boolean }) {
  const set = (change: Partial<PersonForm>) => onChange({ ...form, ...change });
  const showRates = edit || !form.useDefaultRates;
  const lockedTitle = (which: string) => (form.useDefaultRates ? DEFAULT_RATES_TITLE(which) : undefined);
  return (
    <>
      <CheckField label="Project manager" checked={form.isProjectManager} onChange={(isProjectManager) => set({ isProjectManager })} />
      <CheckField label={edit ? "Default rates" : "Use default rates"} checked={form.useDefaultRates} onChange={(useDefaultRates) => set({ useDefaultRates })} />
      {showRates && (
        <TextField label={`Hourly rate (${currency})`} inputMode="decimal" value={form.hourlyRate} disabled={form.useDefaultRates} title={lockedTitle("hourly")} onChange={(hourlyRate) => set({ hourlyRate })} />
      )}
      {showRates && canSeeCosts && (
        <TextField label={`Cost rate (${currency})`} inputMode="decimal" value={form.costRate} disabled={form.useDefaultRates} title={lockedTitle("cost")} onChange={(costRate) => set({ costRate })} />
      )}
      {budgetsOn && <TextField label={`Budget (${budgetIsHours(budgetBy) ? "hours" : currency})`} inputMode="decimal" value={form.budget} onChange={(budget) => set({ budget })} />}
    </>
  );
}

/** Who is allocated to the project, with their rates and budgets; admins and managers only. */
export function PeopleAllocationCard({ view }: { view: DashboardView }) {
  const { project } = view;
  const budgetsOn = view.enabled("budgets");
  const canSeeCosts = view.isManager;
  const currency = project.effectiveCurrency ?? view.dashboard.totals.currency ?? "";
  const setting = { canSeeCosts, budgetsOn, budgetBy: project.budgetBy };
  const { rows: assignments, setRows: setAssignments, adding, setAdding, addForm, setAddForm, editing, setEditing, removing, setRemoving, busy, error, ...rows } = useAllocationRows<UserAssignment, PersonForm>(
    view.reload,
    EMPTY_PERSON_FORM,
  );
  const [members, setMembers] = useState<PickerMember[]>([]);
  const [loadError, setLoadError] = useState<string | undefined>();

  useEffect(() => {
    let live = true;
    listProjectUserAssignments(project.id).then(
      (loaded) => {
        if (!live) return;
        setAssignments(loaded);
        setLoadError(undefined);
      },
      () => live && setLoadError("Failed to load people allocations"),
    );
    listActiveMembers().then(
      (loaded) => live && setMembers(loaded),
      (failure: unknown) => console.warn("Members for the people picker did not load", failure),
    );
    return () => {
      live = false;
    };
  }, [project.id, setAssignments]);

  const nameOf = (userId: string) => members.find((m) => m.userId === userId)?.name ?? view.dashboard.members.find((m) => m.userId === userId)?.name ?? "Unknown person";
  const allocated = new Set((assignments ?? []).map((a) => a.userId));

  const add = () => rows.add(personBody(addForm, setting), (body) => addUserAssignment(project.id, body), "Failed to allocate person");
  const saveEdit = (assignment: UserAssignment, form: PersonForm) => rows.save(personBody(form, setting, assignment), (body) => updateUserAssignment(assignment.id, body));
  const remove = (assignment: UserAssignment) => rows.remove(assignment, removeUserAssignment);

  const budgetCell = (amount: number | null | undefined) =>
    amount === null || amount === undefined ? "—" : budgetIsHours(project.budgetBy) ? hoursText(amount) : <MoneyValue minor={amount} currency={currency} />;

  return (
    <section className="dashboard-card" aria-labelledby="people-allocation-title">
      <AllocationCardHeader titleId="people-allocation-title" title="People allocation" adding={adding} addLabel="+ Allocate person" onToggle={() => setAdding((open) => !open)} />
      {loadError && <Banner variant="danger">{loadError}</Banner>}
      {error && <Banner variant="danger">{error}</Banner>}
      {adding && (
        <AddAllocationForm label="Allocate person" submitLabel="Add allocation" busy={busy} onSubmit={add}>
          <SelectField
            label="Person"
            value={addForm.userId}
            options={[{ value: "", label: "— select —" }, ...members.filter((m) => !allocated.has(m.userId)).map((m) => ({ value: m.userId, label: m.name }))]}
            onChange={(userId) => setAddForm({ ...addForm, userId })}
          />
          <PersonFields form={addForm} onChange={setAddForm} currency={currency} canSeeCosts={canSeeCosts} budgetsOn={budgetsOn} budgetBy={project.budgetBy} edit={false} />
        </AddAllocationForm>
      )}
      <AllocationTable
        rows={assignments}
        loadError={loadError}
        emptyText="No people allocated yet."
        label="People allocation table"
        headers={
          <>
            <th scope="col">Person</th>
            <th scope="col">PM</th>
            <th scope="col">Default rates</th>
            <th scope="col">Hourly rate</th>
            {canSeeCosts && <th scope="col">Cost rate</th>}
            {budgetsOn && <th scope="col">Budget</th>}
          </>
        }
      >
        {(assignments ?? []).map((assignment) =>
          editing?.id === assignment.id ? (
            <AllocationEditRow
              key={assignment.id}
              name={nameOf(assignment.userId)}
              colSpan={3 + (canSeeCosts ? 1 : 0) + (budgetsOn ? 1 : 0)}
              busy={busy}
              onSave={() => saveEdit(assignment, editing.form)}
              onCancel={() => setEditing(undefined)}
            >
              <PersonFields form={editing.form} onChange={(form) => setEditing({ id: assignment.id, form })} currency={currency} canSeeCosts={canSeeCosts} budgetsOn={budgetsOn} budgetBy={project.budgetBy} edit />
            </AllocationEditRow>
          ) : (
            <tr key={assignment.id}>
              <td>{nameOf(assignment.userId)}</td>
              <td>{assignment.isProjectManager ? "Yes" : "No"}</td>
              <td>{assignment.useDefaultRates ? "Yes" : "No"}</td>
              <td>
                <MoneyValue minor={assignment.hourlyRateMinor} currency={currency} />
              </td>
              {canSeeCosts && (
                <td>
                  <MoneyValue minor={assignment.costRateMinor} currency={currency} />
                </td>
              )}
              {budgetsOn && <td>{budgetCell(assignment.budgetAmount)}</td>}
              <AllocationRowActions name={nameOf(assignment.userId)} onEdit={() => setEditing({ id: assignment.id, form: personFormOf(assignment, project.budgetBy) })} onRemove={() => setRemoving(assignment)} />
            </tr>
          ),
        )}
      </AllocationTable>
      {removing && (
        <ConfirmDialog
          title={`Remove ${nameOf(removing.userId)}?`}
          body="This person will lose access to this project. Existing time and allocation history are retained."
          confirmLabel="Remove person"
          busy={busy}
          onConfirm={() => remove(removing)}
          onCancel={() => setRemoving(undefined)}
        />
      )}
    </section>
  );
}

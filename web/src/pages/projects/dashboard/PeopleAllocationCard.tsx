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
import type { DashboardView } from "./dashboardContext";
import { CheckField, SelectField, TextField } from "./FormField";
import { TableScroller } from "./TableScroller";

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
  const [assignments, setAssignments] = useState<UserAssignment[] | undefined>();
  const [members, setMembers] = useState<PickerMember[]>([]);
  const [loadError, setLoadError] = useState<string | undefined>();
  const [adding, setAdding] = useState(false);
  const [addForm, setAddForm] = useState<PersonForm>(EMPTY_PERSON_FORM);
  const [editing, setEditing] = useState<{ id: string; form: PersonForm } | undefined>();
  const [removing, setRemoving] = useState<UserAssignment | undefined>();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | undefined>();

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
  }, [project.id]);

  const nameOf = (userId: string) => members.find((m) => m.userId === userId)?.name ?? view.dashboard.members.find((m) => m.userId === userId)?.name ?? "Unknown person";
  const allocated = new Set((assignments ?? []).map((a) => a.userId));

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
    const built = personBody(addForm, setting);
    if (!built.ok) {
      setError(built.error);
      return;
    }
    void run(async () => {
      const created = await addUserAssignment(project.id, built.body);
      setAssignments((current) => [...(current ?? []).filter((a) => a.id !== created.id), created]);
      setAddForm(EMPTY_PERSON_FORM);
      setAdding(false);
    }, "Failed to allocate person");
  };

  const saveEdit = (assignment: UserAssignment, form: PersonForm) => {
    const built = personBody(form, setting, assignment);
    if (!built.ok) {
      setError(built.error);
      return;
    }
    void run(async () => {
      const updated = await updateUserAssignment(assignment.id, built.body);
      setAssignments((current) => (current ?? []).map((a) => (a.id === updated.id ? updated : a)));
      setEditing(undefined);
    }, "Failed to save allocation");
  };

  const remove = (assignment: UserAssignment) =>
    void run(async () => {
      try {
        await removeUserAssignment(assignment.id);
        setAssignments((current) => (current ?? []).filter((a) => a.id !== assignment.id));
      } finally {
        setRemoving(undefined);
      }
    }, "Failed to remove allocation");

  const budgetCell = (amount: number | null | undefined) =>
    amount === null || amount === undefined ? "—" : budgetIsHours(project.budgetBy) ? hoursText(amount) : <MoneyValue minor={amount} currency={currency} />;

  return (
    <section className="dashboard-card" aria-labelledby="people-allocation-title">
      <div className="dashboard-card__header">
        <h2 className="dashboard-card__title" id="people-allocation-title">
          People allocation
        </h2>
        <button type="button" className="button button--secondary" onClick={() => setAdding((open) => !open)}>
          {adding ? "Cancel" : "+ Allocate person"}
        </button>
      </div>
      {loadError && <Banner variant="danger">{loadError}</Banner>}
      {error && <Banner variant="danger">{error}</Banner>}
      {adding && (
        <form
          className="dashboard-form dashboard-form--inline"
          aria-label="Allocate person"
          onSubmit={(event) => {
            event.preventDefault();
            add();
          }}
        >
          <SelectField
            label="Person"
            value={addForm.userId}
            options={[{ value: "", label: "— select —" }, ...members.filter((m) => !allocated.has(m.userId)).map((m) => ({ value: m.userId, label: m.name }))]}
            onChange={(userId) => setAddForm({ ...addForm, userId })}
          />
          <PersonFields form={addForm} onChange={setAddForm} currency={currency} canSeeCosts={canSeeCosts} budgetsOn={budgetsOn} budgetBy={project.budgetBy} edit={false} />
          <button type="submit" className="button button--primary" disabled={busy}>
            {busy ? "Adding…" : "Add allocation"}
          </button>
        </form>
      )}
      {assignments === undefined ? (
        !loadError && <p role="status">Loading…</p>
      ) : assignments.length === 0 ? (
        <p className="dashboard-card__empty">No people allocated yet.</p>
      ) : (
        <TableScroller label="People allocation table">
          <table className="dashboard-table">
            <thead>
              <tr>
                <th scope="col">Person</th>
                <th scope="col">PM</th>
                <th scope="col">Default rates</th>
                <th scope="col">Hourly rate</th>
                {canSeeCosts && <th scope="col">Cost rate</th>}
                {budgetsOn && <th scope="col">Budget</th>}
                <th scope="col">
                  <span className="visually-hidden">Actions</span>
                </th>
              </tr>
            </thead>
            <tbody>
              {assignments.map((assignment) =>
                editing?.id === assignment.id ? (
                  <tr key={assignment.id}>
                    <td>{nameOf(assignment.userId)}</td>
                    <td colSpan={3 + (canSeeCosts ? 1 : 0) + (budgetsOn ? 1 : 0)}>
                      <div className="dashboard-form dashboard-form--inline" role="group" aria-label={`Edit ${nameOf(assignment.userId)}`}>
                        <PersonFields form={editing.form} onChange={(form) => setEditing({ id: assignment.id, form })} currency={currency} canSeeCosts={canSeeCosts} budgetsOn={budgetsOn} budgetBy={project.budgetBy} edit />
                      </div>
                    </td>
                    <td className="dashboard-table__actions">
                      <button type="button" className="button button--primary" disabled={busy} onClick={() => saveEdit(assignment, editing.form)}>
                        {busy ? "Saving…" : "Save"}
                      </button>
                      <button type="button" className="button button--ghost" onClick={() => setEditing(undefined)}>
                        Cancel
                      </button>
                    </td>
                  </tr>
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
                    <td className="dashboard-table__actions">
                      <button type="button" className="button button--ghost" aria-label={`Edit ${nameOf(assignment.userId)}`} onClick={() => setEditing({ id: assignment.id, form: personFormOf(assignment, project.budgetBy) })}>
                        Edit
                      </button>
                      <button type="button" className="button button--ghost" aria-label={`Remove ${nameOf(assignment.userId)}`} onClick={() => setRemoving(assignment)}>
                        Remove
                      </button>
                    </td>
                  </tr>
                ),
              )}
            </tbody>
          </table>
        </TableScroller>
      )}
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

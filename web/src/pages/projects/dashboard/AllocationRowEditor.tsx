import { useState, type ReactNode } from "react";
import type { Built } from "../../../lib/projects/allocationForms";
import { TableScroller } from "./TableScroller";

/**
 * The add / edit / remove life cycle an allocation card runs over its rows:
 * the loaded list, the open add form, the row being edited, the row awaiting
 * removal, and the busy flag and error banner every change shares. Each change
 * reloads the dashboard after it succeeds.
 */
export function useAllocationRows<Row extends { id: string }, Form>(reload: () => Promise<void>, emptyForm: Form) {
  const [rows, setRows] = useState<Row[] | undefined>();
  const [adding, setAdding] = useState(false);
  const [addForm, setAddForm] = useState<Form>(emptyForm);
  const [editing, setEditing] = useState<{ id: string; form: Form } | undefined>();
  const [removing, setRemoving] = useState<Row | undefined>();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | undefined>();

  const run = async (action: () => Promise<void>, failure: string) => {
    setBusy(true);
    setError(undefined);
    try {
      await action();
      await reload();
    } catch {
      setError(failure);
    } finally {
      setBusy(false);
    }
  };

  /** Creates a row from a built body, then clears and closes the add form. */
  const add = <Body,>(built: Built<Body>, create: (body: Body) => Promise<Row>, failure: string) => {
    if (!built.ok) {
      setError(built.error);
      return;
    }
    void run(async () => {
      const created = await create(built.body);
      setRows((current) => [...(current ?? []).filter((row) => row.id !== created.id), created]);
      setAddForm(emptyForm);
      setAdding(false);
    }, failure);
  };

  /** Saves an edited row from a built body, then leaves edit mode. */
  const save = <Body,>(built: Built<Body>, update: (body: Body) => Promise<Row>) => {
    if (!built.ok) {
      setError(built.error);
      return;
    }
    void run(async () => {
      const updated = await update(built.body);
      setRows((current) => (current ?? []).map((row) => (row.id === updated.id ? updated : row)));
      setEditing(undefined);
    }, "Failed to save allocation");
  };

  /** Deletes a row; the confirmation closes whether or not it succeeded. */
  const remove = (row: Row, destroy: (id: string) => Promise<void>) =>
    void run(async () => {
      try {
        await destroy(row.id);
        setRows((current) => (current ?? []).filter((r) => r.id !== row.id));
      } finally {
        setRemoving(undefined);
      }
    }, "Failed to remove allocation");

  return { rows, setRows, adding, setAdding, addForm, setAddForm, editing, setEditing, removing, setRemoving, busy, error, add, save, remove };
}

/** The card's title row with the button that opens and closes its add form. */
export function AllocationCardHeader({ titleId, title, adding, addLabel, onToggle }: { titleId: string; title: string; adding: boolean; addLabel: string; onToggle: () => void }) {
  return (
    <div className="dashboard-card__header">
      <h2 className="dashboard-card__title" id={titleId}>
        {title}
      </h2>
      <button type="button" className="button button--secondary" onClick={onToggle}>
        {adding ? "Cancel" : addLabel}
      </button>
    </div>
  );
}

/** The inline add form: its fields, then a submit button that reads "Adding…" while busy. */
export function AddAllocationForm({ label, submitLabel, busy, onSubmit, children }: { label: string; submitLabel: string; busy: boolean; onSubmit: () => void; children: ReactNode }) {
  return (
    <form
      className="dashboard-form dashboard-form--inline"
      aria-label={label}
      onSubmit={(event) => {
        event.preventDefault();
        onSubmit();
      }}
    >
      {children}
      <button type="submit" className="button button--primary" disabled={busy}>
        {busy ? "Adding…" : submitLabel}
      </button>
    </form>
  );
}

/** A row in edit mode: the name, its fields grouped as "Edit <name>" across the data columns, then Save and Cancel. */
export function AllocationEditRow({ name, colSpan, busy, onSave, onCancel, children }: { name: string; colSpan: number; busy: boolean; onSave: () => void; onCancel: () => void; children: ReactNode }) {
  return (
    <tr>
      <td>{name}</td>
      <td colSpan={colSpan}>
        <div className="dashboard-form dashboard-form--inline" role="group" aria-label={`Edit ${name}`}>
          {children}
        </div>
      </td>
      <td className="dashboard-table__actions">
        <button type="button" className="button button--primary" disabled={busy} onClick={onSave}>
          {busy ? "Saving…" : "Save"}
        </button>
        <button type="button" className="button button--ghost" onClick={onCancel}>
          Cancel
        </button>
      </td>
    </tr>
  );
}

/** The Edit and Remove buttons closing a row, each labelled with the row's name. */
export function AllocationRowActions({ name, onEdit, onRemove }: { name: string; onEdit: () => void; onRemove: () => void }) {
  return (
    <td className="dashboard-table__actions">
      <button type="button" className="button button--ghost" aria-label={`Edit ${name}`} onClick={onEdit}>
        Edit
      </button>
      <button type="button" className="button button--ghost" aria-label={`Remove ${name}`} onClick={onRemove}>
        Remove
      </button>
    </td>
  );
}

/**
 * The card's list: a loading line until the rows arrive (none when loading failed,
 * the banner says so), the empty text when there are none, otherwise the table with
 * the given column headers and a visually hidden Actions header last.
 */
export function AllocationTable({ rows, loadError, emptyText, label, headers, children }: { rows: readonly unknown[] | undefined; loadError: string | undefined; emptyText: string; label: string; headers: ReactNode; children: ReactNode }) {
  if (rows === undefined) return loadError ? null : <p role="status">Loading…</p>;
  if (rows.length === 0) return <p className="dashboard-card__empty">{emptyText}</p>;
  return (
    <TableScroller label={label}>
      <table className="dashboard-table">
        <thead>
          <tr>
            {headers}
            <th scope="col">
              <span className="visually-hidden">Actions</span>
            </th>
          </tr>
        </thead>
        <tbody>{children}</tbody>
      </table>
    </TableScroller>
  );
}

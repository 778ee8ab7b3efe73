import { useId, useState, type FormEvent } from "react";
import { Banner } from "../../components/Banner";
import { failureText } from "../../lib/admin/failureText";
import { entryTypeBody, NEW_ENTRY_TYPE_FLAGS } from "../../lib/activities/activityForms";
import { archiveEntryType, createEntryType, unarchiveEntryType, updateEntryType, type EntryTypeBody } from "../../lib/activities/api";
import { entryTypeSummary } from "../../lib/activities/entryTypeLabels";
import { isArchived, type EntryType } from "../../lib/activities/model";
import { useFocusLater } from "../../lib/hooks/useFocusLater";

type Flags = Omit<EntryTypeBody, "name">;
const FLAG_LABELS: [keyof Flags, string][] = [
  ["billable", "Billable"],
  ["paid", "Paid"],
  ["productive", "Productive"],
];

interface Props {
  id: string;
  entryTypes: readonly EntryType[];
  canManage: boolean;
  /** An entry type was added or changed; what depends on it reads again. */
  onChanged: () => void;
}

export function EntryTypesCard({ id, entryTypes, canManage, onChanged }: Props) {
  const headingId = useId();
  const [error, setError] = useState<string | undefined>();
  return (
    <section id={id} className="admin-card" aria-labelledby={headingId}>
      <h2 id={headingId} className="admin-card__title">
        Entry types
      </h2>
      <p className="admin-card__text">
        Entry types determine whether time is billable, paid, and included in productive totals. Activities inherit one entry type; recorded entries keep
        a historical snapshot.
      </p>
      {canManage && <NewEntryTypeRow onAdded={onChanged} />}
      {error && (
        <Banner variant="danger" onDismiss={() => setError(undefined)}>
          {error}
        </Banner>
      )}
      <div className="admin-table__scroller">
        <table className="admin-table activities-table">
          <caption className="visually-hidden">Entry types</caption>
          <thead>
            <tr>
              <th scope="col">Name</th>
              {FLAG_LABELS.map(([key, label]) => (
                <th key={key} scope="col">
                  {label}
                </th>
              ))}
              {canManage && <th scope="col">Actions</th>}
            </tr>
          </thead>
          <tbody>
            {entryTypes.map((type) =>
              canManage && !isArchived(type) ? (
                <EditableEntryTypeRow key={type.id} type={type} onChanged={onChanged} onFailure={setError} />
              ) : (
                <ReadOnlyEntryTypeRow key={type.id} type={type} canManage={canManage} onChanged={onChanged} onFailure={setError} />
              ),
            )}
          </tbody>
        </table>
      </div>
    </section>
  );
}

function NewEntryTypeRow({ onAdded }: { onAdded: () => void }) {
  const [name, setName] = useState("");
  const [flags, setFlags] = useState<Flags>({ ...NEW_ENTRY_TYPE_FLAGS });
  const [error, setError] = useState<string | undefined>();
  const [adding, setAdding] = useState(false);
  const nameId = useId();

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (adding) return;
    const checked = entryTypeBody(name, flags);
    if ("error" in checked) {
      setError(checked.error);
      return;
    }
    setError(undefined);
    setAdding(true);
    try {
      await createEntryType(checked.body);
      setName("");
      setFlags({ ...NEW_ENTRY_TYPE_FLAGS });
      onAdded();
    } catch (failure) {
      setError(failureText(failure, "Failed to create entry type"));
    } finally {
      setAdding(false);
    }
  };

  return (
    <form className="activities-entry-type-form" aria-label="Add entry type" onSubmit={(e) => void submit(e)} noValidate>
      <div className="field">
        <label className="field__label" htmlFor={nameId}>
          New entry type
        </label>
        <input id={nameId} className="field__control" placeholder="e.g. Volunteer work" maxLength={255} value={name} onChange={(e) => setName(e.target.value)} />
      </div>
      {FLAG_LABELS.map(([key, label]) => (
        <label key={key} className="check-field">
          <input type="checkbox" checked={flags[key]} onChange={(e) => setFlags((f) => ({ ...f, [key]: e.target.checked }))} />
          <span>{label}</span>
        </label>
      ))}
      <button type="submit" className="button button--primary" disabled={adding}>
        {adding ? "Adding…" : "Add entry type"}
      </button>
      {error && (
        <div className="activities-entry-type-form__error">
          <Banner variant="danger">{error}</Banner>
        </div>
      )}
    </form>
  );
}

interface RowProps {
  type: EntryType;
  onChanged: () => void;
  onFailure: (message: string | undefined) => void;
}

function useEntryTypeWrite({ onChanged, onFailure }: Omit<RowProps, "type">) {
  const [busy, setBusy] = useState<string | undefined>();
  const run = async (what: string, write: () => Promise<unknown>) => {
    setBusy(what);
    onFailure(undefined);
    try {
      await write();
      onChanged();
    } catch (failure) {
      onFailure(failureText(failure, "Failed to update entry type"));
    } finally {
      setBusy(undefined);
    }
  };
  return { busy, run };
}

const flagsOf = (type: EntryType): Flags => ({ billable: type.billable, paid: type.paid, productive: type.productive });

function EditableEntryTypeRow({ type, onChanged, onFailure }: RowProps) {
  const [name, setName] = useState(type.name);
  const [flags, setFlags] = useState<Flags>(() => flagsOf(type));
  // The row stays mounted across a save (so focus stays in it); when what the
  // Service holds changes, the fields show it.
  const held = JSON.stringify([type.name, type.billable, type.paid, type.productive]);
  const [shownHeld, setShownHeld] = useState(held);
  if (shownHeld !== held) {
    setShownHeld(held);
    setName(type.name);
    setFlags(flagsOf(type));
  }
  const { busy, run } = useEntryTypeWrite({ onChanged, onFailure });
  const focus = useFocusLater();

  const save = () => {
    // Enter in the name field must not send a second save while one runs.
    if (busy) return;
    const checked = entryTypeBody(name, flags);
    if ("body" in checked) void run("save", () => updateEntryType(type.id, checked.body));
  };

  return (
    <tr>
      <th scope="row">
        <div className="activities-table__name">
          <input
            className="field__control"
            aria-label={`Entry type name for ${type.name}`}
            maxLength={255}
            value={name}
            onChange={(e) => setName(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter") save();
            }}
          />
          {type.systemKey && <span className="badge">preconfigured</span>}
        </div>
      </th>
      {FLAG_LABELS.map(([key, label]) => (
        <td key={key}>
          <input type="checkbox" aria-label={`${label} for ${type.name}`} checked={flags[key]} onChange={(e) => setFlags((f) => ({ ...f, [key]: e.target.checked }))} />
        </td>
      ))}
      <td>
        <div className="admin-card__actions">
          <button
            type="button"
            className="button button--secondary"
            aria-label={`Save ${type.name}`}
            disabled={!name.trim() || busy !== undefined}
            ref={focus.register("save")}
            onClick={() => {
              // Disabled while saving, the button drops focus: it gets it back after.
              focus.focusLater("save");
              save();
            }}
          >
            {busy === "save" ? "Saving…" : "Save"}
          </button>
          <button
            type="button"
            className="button button--ghost"
            aria-label={`Archive ${type.name}`}
            disabled={busy !== undefined}
            onClick={() => void run("archive", () => archiveEntryType(type.id))}
          >
            {busy === "archive" ? "Archiving…" : "Archive"}
          </button>
        </div>
      </td>
    </tr>
  );
}

function ReadOnlyEntryTypeRow({ type, canManage, onChanged, onFailure }: RowProps & { canManage: boolean }) {
  const { busy, run } = useEntryTypeWrite({ onChanged, onFailure });
  const archived = isArchived(type);
  return (
    <tr className={archived ? "activities-table__archived" : undefined}>
      <th scope="row">
        {type.name} {type.systemKey && <span className="badge">preconfigured</span>}
        {archived && <span className="badge badge-inactive">Archived</span>}
        <span className="visually-hidden">{`: ${entryTypeSummary(type)}`}</span>
      </th>
      {FLAG_LABELS.map(([key, label]) => (
        <td key={key}>
          <input type="checkbox" aria-label={`${label} for ${type.name}`} checked={type[key]} disabled readOnly />
        </td>
      ))}
      {canManage && (
        <td>
          {archived && (
            <button
              type="button"
              className="button button--secondary"
              aria-label={`Unarchive ${type.name}`}
              disabled={busy !== undefined}
              onClick={() => void run("unarchive", () => unarchiveEntryType(type.id))}
            >
              {busy === "unarchive" ? "Unarchiving…" : "Unarchive"}
            </button>
          )}
        </td>
      )}
    </tr>
  );
}

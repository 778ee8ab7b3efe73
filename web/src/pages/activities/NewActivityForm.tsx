import { useId, useMemo, useState, type FormEvent } from "react";
import { Banner } from "../../components/Banner";
import { failureText } from "../../lib/admin/failureText";
import { labelWithCurrency } from "../../lib/format/money";
import { newActivityBody } from "../../lib/activities/activityForms";
import { createTask } from "../../lib/activities/api";
import { defaultEntryTypeId, entryTypeSummary } from "../../lib/activities/entryTypeLabels";
import { isArchived, type Activity, type EntryType, type PhaseOption } from "../../lib/activities/model";
import { similarActivities, suggestionText } from "../../lib/activities/suggestions";
import { PhaseCheckboxes } from "./PhaseCheckboxes";

interface Props {
  entryTypes: readonly EntryType[];
  phases: readonly PhaseOption[];
  /** Every activity, archived ones included, for the similar-name suggestions. */
  existing: readonly Activity[];
  /** The organisation's currency, which the default rate is in; undefined while unknown. */
  currency: string | undefined;
  onCreated: (activity: Activity) => void;
  onCancel: () => void;
}

export function NewActivityForm({ entryTypes, phases, existing, currency, onCreated, onCancel }: Props) {
  const usableTypes = entryTypes.filter((t) => !isArchived(t));
  const [name, setName] = useState("");
  const [rate, setRate] = useState("");
  const [entryTypeId, setEntryTypeId] = useState(() => defaultEntryTypeId(entryTypes) ?? "");
  const [phaseIds, setPhaseIds] = useState<string[]>([]);
  const [error, setError] = useState<string | undefined>();
  const [creating, setCreating] = useState(false);
  const ids = { name: useId(), rate: useId(), rateHint: useId(), type: useId(), typeSummary: useId(), suggestions: useId(), phasesHint: useId() };

  // Types may arrive after the form opened; start from the default then.
  const chosenType = usableTypes.find((t) => t.id === entryTypeId);
  const shownTypeId = chosenType ? entryTypeId : (defaultEntryTypeId(entryTypes) ?? "");
  const shownType = usableTypes.find((t) => t.id === shownTypeId);

  const suggestions = useMemo(
    () => similarActivities(name, existing.map((a) => ({ name: a.name, archived: isArchived(a) }))),
    [name, existing],
  );

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const checked = newActivityBody({ name, rate, entryTypeId: shownTypeId, phaseIds });
    if ("error" in checked) {
      setError(checked.error);
      return;
    }
    setError(undefined);
    setCreating(true);
    try {
      onCreated(await createTask(checked.body));
    } catch (failure) {
      setError(failureText(failure, "Failed to create activity"));
      setCreating(false);
    }
  };

  return (
    <form className="admin-card activities-form" aria-label="New activity" onSubmit={(e) => void submit(e)} noValidate>
      <div className="admin-form__row">
        <div className="field">
          <label className="field__label" htmlFor={ids.name}>
            Activity name
          </label>
          <input
            id={ids.name}
            className="field__control"
            placeholder="Design"
            value={name}
            maxLength={255}
            autoFocus
            aria-describedby={ids.suggestions}
            onChange={(e) => setName(e.target.value)}
          />
          <p id={ids.suggestions} className="activities-form__suggestions" role="status">
            {suggestions.length > 0 && (
              <>
                <span className="activities-form__suggestions-label">Similar existing activities:</span> {suggestionText(suggestions)}
              </>
            )}
          </p>
        </div>
        <div className="field">
          <label className="field__label" htmlFor={ids.rate}>
            {labelWithCurrency("Default rate", currency)}
          </label>
          <input id={ids.rate} className="field__control" inputMode="decimal" value={rate} aria-describedby={ids.rateHint} onChange={(e) => setRate(e.target.value)} />
          <span id={ids.rateHint} className="field__hint">
            Optional
          </span>
        </div>
        <div className="field">
          <label className="field__label" htmlFor={ids.type}>
            Entry type
          </label>
          <select id={ids.type} className="field__control" value={shownTypeId} aria-describedby={ids.typeSummary} onChange={(e) => setEntryTypeId(e.target.value)}>
            {usableTypes.length === 0 && <option value="">No entry types</option>}
            {usableTypes.map((t) => (
              <option key={t.id} value={t.id}>
                {t.name}
              </option>
            ))}
          </select>
          <span id={ids.typeSummary} className="field__hint">
            {shownType ? entryTypeSummary(shownType) : ""}
          </span>
        </div>
      </div>
      <fieldset aria-describedby={ids.phasesHint}>
        <legend>Available for</legend>
        <p id={ids.phasesHint} className="field__hint">
          Leave all unselected for any phase.
        </p>
        <PhaseCheckboxes options={phases} selected={phaseIds} onChange={setPhaseIds} />
      </fieldset>
      {error && <Banner variant="danger">{error}</Banner>}
      <div className="admin-card__actions">
        <button type="submit" className="button button--primary" disabled={creating}>
          {creating ? "Creating…" : "Create activity"}
        </button>
        <button type="button" className="button button--secondary" onClick={onCancel}>
          Cancel
        </button>
      </div>
    </form>
  );
}

import { useRef, useState } from "react";
import { failureText } from "../../lib/admin/failureText";
import { rateFieldText } from "../../lib/admin/amounts";
import { rateFieldPlaceholder, rowRateMinor } from "../../lib/activities/activityForms";
import { updateTask } from "../../lib/activities/api";
import { activityFlagSummary, entryTypeOptionsFor, LEGACY_DEFAULT_LABEL, withEntryType } from "../../lib/activities/entryTypeLabels";
import type { Activity, EntryType, PhaseOption } from "../../lib/activities/model";
import { phaseNamesFor, phasesText } from "../../lib/activities/phaseOptions";
import { PhasePicker } from "./PhasePicker";

/** The fields of a row that are saved on their own. */
type Field = "entryType" | "phases";

interface Props {
  activity: Activity;
  entryTypes: readonly EntryType[];
  phases: readonly PhaseOption[];
  currency: string | undefined;
  /** The Service confirmed these fields of the activity. */
  onSaved: (id: string, fields: Partial<Activity>) => void;
  onFailure: (message: string) => void;
  onArchive: (activity: Activity) => void;
}

/**
 * An active activity whose entry type and phases save as soon as they are
 * chosen. The choice shows at once; a refused save returns the row to what
 * the Service last confirmed. Only the newest save of a field decides what
 * it shows, so quick changes never flicker back to an older choice.
 */
export function ActiveActivityRow({ activity, entryTypes, phases, currency, onSaved, onFailure, onArchive }: Props) {
  const [pending, setPending] = useState<{ entryTypeId?: string; phaseIds?: string[] }>({});
  const latest = useRef<Record<Field, number>>({ entryType: 0, phases: 0 });
  const recorded = useRef<Record<Field, number>>({ entryType: 0, phases: 0 });
  const [rate, setRate] = useState(() => rateFieldText(activity.defaultHourlyRateMinor));
  const [savingRate, setSavingRate] = useState(false);

  const shown: Activity = {
    ...(pending.entryTypeId ? withEntryType(activity, entryTypes.find((t) => t.id === pending.entryTypeId)) : activity),
    ...(pending.phaseIds ? { phaseIds: pending.phaseIds, phaseNames: phaseNamesFor(pending.phaseIds, phases) } : {}),
  };

  const save = async (field: Field, optimistic: typeof pending, send: () => Promise<Partial<Activity>>, failure: string) => {
    const ticket = ++latest.current[field];
    setPending((p) => ({ ...p, ...optimistic }));
    const clear = () =>
      setPending((p) => {
        const next = { ...p };
        if (field === "entryType") delete next.entryTypeId;
        else delete next.phaseIds;
        return next;
      });
    try {
      const confirmed = await send();
      // Answers may arrive out of order: only one newer than any recorded
      // so far says what the Service holds.
      if (ticket > recorded.current[field]) {
        recorded.current[field] = ticket;
        onSaved(activity.id, confirmed);
      }
      if (ticket === latest.current[field]) clear();
    } catch (error) {
      if (ticket !== latest.current[field]) return;
      clear();
      onFailure(failureText(error, failure));
    }
  };

  const chooseEntryType = (entryTypeId: string) =>
    void save(
      "entryType",
      { entryTypeId },
      async () => {
        const reply = await updateTask(activity.id, { entry_type_id: entryTypeId });
        const { entryTypeId: id, entryTypeName, entryTypeBillable, entryTypePaid, entryTypeProductive, defaultBillable } = reply;
        return { entryTypeId: id, entryTypeName, entryTypeBillable, entryTypePaid, entryTypeProductive, defaultBillable };
      },
      "Failed to update activity entry type",
    );

  const choosePhases = (phaseIds: string[]) =>
    void save(
      "phases",
      { phaseIds },
      async () => {
        const reply = await updateTask(activity.id, { phase_ids: phaseIds });
        // The names come from the options shown here, so the row reads as chosen.
        return { phaseIds: reply.phaseIds, phaseNames: phaseNamesFor(reply.phaseIds, phases) };
      },
      "Failed to update activity phase",
    );

  const saveRate = async () => {
    // Enter in the rate field must not send a second save while one runs.
    if (savingRate) return;
    const checked = rowRateMinor(rate, activity.name);
    if ("error" in checked) {
      onFailure(checked.error);
      return;
    }
    setSavingRate(true);
    try {
      const reply = await updateTask(activity.id, { default_hourly_rate_minor: checked.body });
      onSaved(activity.id, { defaultHourlyRateMinor: reply.defaultHourlyRateMinor });
      setRate(rateFieldText(reply.defaultHourlyRateMinor));
    } catch (error) {
      onFailure(failureText(error, "Failed to update activity rate"));
    } finally {
      setSavingRate(false);
    }
  };

  const typeOptions = entryTypeOptionsFor(entryTypes, shown.entryTypeId);
  return (
    <tr>
      <th scope="row">
        {activity.name}
        {activity.isDefault && <> <span className="badge">default</span></>}
      </th>
      <td>
        <div className="activities-table__stack">
          <select
            className="field__control"
            aria-label={`Entry type for ${activity.name}`}
            value={shown.entryTypeId ?? ""}
            onChange={(e) => chooseEntryType(e.target.value)}
          >
            {!shown.entryTypeId && <option value="">{LEGACY_DEFAULT_LABEL}</option>}
            {typeOptions.map((o) => (
              <option key={o.id} value={o.id}>
                {o.label}
              </option>
            ))}
          </select>
          <span className="field__hint">{activityFlagSummary(shown)}</span>
        </div>
      </td>
      <td>
        <div className="activities-table__rate">
          <input
            className="field__control"
            inputMode="decimal"
            aria-label={`Default rate for ${activity.name}`}
            placeholder={rateFieldPlaceholder(currency)}
            value={rate}
            onChange={(e) => setRate(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter") void saveRate();
            }}
          />
          <button type="button" className="button button--secondary" disabled={savingRate} aria-label={savingRate ? undefined : `Save rate for ${activity.name}`} onClick={() => void saveRate()}>
            {savingRate ? "Saving…" : "Save rate"}
          </button>
        </div>
      </td>
      <td>
        <PhasePicker label={`Phases for ${activity.name}`} summary={phasesText(shown, phases)} options={phases} selected={shown.phaseIds} onChange={choosePhases} />
      </td>
      <td>
        <button type="button" className="button button--ghost" aria-label={`Archive ${activity.name}`} onClick={() => onArchive(activity)}>
          Archive
        </button>
      </td>
    </tr>
  );
}

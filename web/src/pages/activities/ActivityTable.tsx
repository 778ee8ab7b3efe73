import { rateText } from "../../lib/activities/activityForms";
import { activityFlagSummary, archivedActivityEntryTypeName, LEGACY_DEFAULT_LABEL } from "../../lib/activities/entryTypeLabels";
import { isArchived, type Activity, type EntryType, type PhaseOption } from "../../lib/activities/model";
import { phasesText } from "../../lib/activities/phaseOptions";
import { ActiveActivityRow } from "./ActiveActivityRow";

interface Props {
  activities: readonly Activity[];
  entryTypes: readonly EntryType[];
  phases: readonly PhaseOption[];
  currency: string | undefined;
  canManage: boolean;
  unarchiving: string | undefined;
  onSaved: (id: string, fields: Partial<Activity>) => void;
  onFailure: (message: string) => void;
  onArchive: (activity: Activity) => void;
  onUnarchive: (activity: Activity) => void;
}

/** Active activities first, then the archived ones, dimmed and read-only. */
export function ActivityTable({ activities, entryTypes, phases, currency, canManage, unarchiving, onSaved, onFailure, onArchive, onUnarchive }: Props) {
  const active = activities.filter((a) => !isArchived(a));
  const archived = activities.filter(isArchived);
  return (
    <div className="admin-table__scroller">
      <table className="admin-table activities-table">
        <caption className="visually-hidden">Activities</caption>
        <thead>
          <tr>
            <th scope="col">Activity</th>
            <th scope="col">Entry type</th>
            {canManage && <th scope="col">Default rate</th>}
            <th scope="col">Phases</th>
            {canManage && <th scope="col">Actions</th>}
          </tr>
        </thead>
        <tbody>
          {active.map((activity) =>
            canManage ? (
              <ActiveActivityRow
                key={activity.id}
                activity={activity}
                entryTypes={entryTypes}
                phases={phases}
                currency={currency}
                onSaved={onSaved}
                onFailure={onFailure}
                onArchive={onArchive}
              />
            ) : (
              <tr key={activity.id}>
                <th scope="row">
                  {activity.name}
        {activity.isDefault && <> <span className="badge">default</span></>}
                </th>
                <td>
                  <div className="activities-table__stack">
                    <span>{activity.entryTypeName ?? LEGACY_DEFAULT_LABEL}</span>
                    <span className="field__hint">{activityFlagSummary(activity)}</span>
                  </div>
                </td>
                <td>{phasesText(activity, phases)}</td>
              </tr>
            ),
          )}
          {archived.map((activity) => (
            <tr key={activity.id} className="activities-table__archived">
              <th scope="row">
                {activity.name} <span className="badge badge-inactive">Archived</span>
              </th>
              <td>{archivedActivityEntryTypeName(activity)}</td>
              {canManage && <td>{rateText(activity.defaultHourlyRateMinor, currency)}</td>}
              <td>{phasesText(activity, phases)}</td>
              {canManage && (
                <td>
                  <button
                    type="button"
                    className="button button--secondary"
                    aria-label={`Unarchive ${activity.name}`}
                    disabled={unarchiving !== undefined}
                    onClick={() => onUnarchive(activity)}
                  >
                    {unarchiving === activity.id ? "Unarchiving…" : "Unarchive"}
                  </button>
                </td>
              )}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

import { DERIVED_SCHEDULE_DATE, WEEKDAY_KEYS, WEEKDAY_LABELS, type DailyTargetSchedule } from "../../../lib/time/model";
import { hoursText } from "../../../lib/time/targets";
import { scheduleDateLabel } from "./scheduleLabels";

interface Props {
  rows: DailyTargetSchedule[];
  onEdit: (row: DailyTargetSchedule) => void;
  onDelete: (row: DailyTargetSchedule) => void;
  disabled?: boolean;
}

/** A person's schedules, one row each: total / billable hours per weekday. */
export function DailyTargetsRowsTable({ rows, onEdit, onDelete, disabled = false }: Props) {
  return (
    <div className="admin-table__scroller">
      <table className="admin-table">
        <thead>
          <tr>
            <th scope="col">Effective from</th>
            {WEEKDAY_KEYS.map((day) => (
              <th key={day} scope="col">
                {WEEKDAY_LABELS[day]}
              </th>
            ))}
            <th scope="col">
              <span className="visually-hidden">Actions</span>
            </th>
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => {
            const label = scheduleDateLabel(row.effectiveFrom);
            return (
              <tr key={row.id ?? row.effectiveFrom}>
                <th scope="row">{row.effectiveFrom === DERIVED_SCHEDULE_DATE ? "Derived from weekly capacity" : label}</th>
                {WEEKDAY_KEYS.map((day) => (
                  <td key={day}>
                    {hoursText(row[`${day}TotalSeconds`])} / {hoursText(row[`${day}BillableSeconds`])}
                  </td>
                ))}
                <td>
                  <div className="admin-card__actions">
                    <button type="button" className="button button--ghost" disabled={disabled} aria-label={`Edit schedule ${label}`} onClick={() => onEdit(row)}>
                      Edit
                    </button>
                    <button type="button" className="button button--ghost" disabled={disabled} aria-label={`Delete schedule ${label}`} onClick={() => onDelete(row)}>
                      Delete
                    </button>
                  </div>
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}

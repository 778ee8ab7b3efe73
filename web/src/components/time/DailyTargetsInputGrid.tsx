import { WEEKDAY_KEYS, WEEKDAY_LABELS } from "../../lib/time/model";
import { copyMondayToWeekdays, withBillable, withTotal, type TargetForm } from "../../lib/time/targets";
import "./time.css";

interface Props {
  form: TargetForm;
  onChange: (form: TargetForm) => void;
  /** Added to every input's name, e.g. "organisation", where two grids could be confused. */
  nameQualifier?: string;
  disabled?: boolean;
}

/**
 * Total and billable hours for each weekday, days across; typing a total
 * suggests 80 % billable until billable is typed (the rules of targets.ts).
 */
export function DailyTargetsInputGrid({ form, onChange, nameQualifier, disabled = false }: Props) {
  const qualifier = nameQualifier ? ` ${nameQualifier}` : "";
  const input = (day: (typeof WEEKDAY_KEYS)[number], part: "total" | "billable") => (
    <input
      type="number"
      min={0}
      max={24}
      step={0.25}
      inputMode="decimal"
      className="field__control targets-grid__input"
      aria-label={`${WEEKDAY_LABELS[day]}${qualifier} ${part} hours`}
      value={form[day][part]}
      disabled={disabled}
      onChange={(e) => onChange(part === "total" ? withTotal(form, day, e.target.value) : withBillable(form, day, e.target.value))}
    />
  );
  return (
    <div className="targets-grid">
      <button type="button" className="button button--ghost" disabled={disabled} onClick={() => onChange(copyMondayToWeekdays(form))}>
        Copy Mon → Tue–Fri
      </button>
      <div className="targets-grid__scroller">
        <table className="targets-grid__table">
          <thead>
            <tr>
              <td />
              {WEEKDAY_KEYS.map((day) => (
                <th key={day} scope="col">
                  {WEEKDAY_LABELS[day]}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            <tr>
              <th scope="row">Total (h)</th>
              {WEEKDAY_KEYS.map((day) => (
                <td key={day}>{input(day, "total")}</td>
              ))}
            </tr>
            <tr>
              <th scope="row">Billable (h)</th>
              {WEEKDAY_KEYS.map((day) => (
                <td key={day}>{input(day, "billable")}</td>
              ))}
            </tr>
          </tbody>
        </table>
      </div>
    </div>
  );
}

import { useId } from "react";
import { WEEKDAY_KEYS, WEEKDAY_LABELS } from "../../lib/time/model";
import { copyMondayToWeekdays, withBillable, withTotal, type TargetForm } from "../../lib/time/targets";
import "./time.css";

interface Props {
  form: TargetForm;
  onChange: (form: TargetForm) => void;
  effectiveFrom: string;
  onEffectiveFromChange: (date: string) => void;
  disabled?: boolean;
}

/**
 * Hours per weekday (total and billable) from a date onwards; the people page
 * and the organisation default both edit a schedule with it. Checking the
 * values is the caller's, through targetPayload, when it saves.
 */
export function DailyTargetsFields({ form, onChange, effectiveFrom, onEffectiveFromChange, disabled = false }: Props) {
  const dateId = useId();
  return (
    <fieldset className="daily-targets" disabled={disabled}>
      <div className="field">
        <label className="field__label" htmlFor={dateId}>
          Effective from
        </label>
        <input id={dateId} type="date" className="field__control" value={effectiveFrom} onChange={(e) => onEffectiveFromChange(e.target.value)} />
      </div>
      <table className="daily-targets__table">
        <thead>
          <tr>
            <th scope="col">Day</th>
            <th scope="col">Total hours</th>
            <th scope="col">Billable hours</th>
          </tr>
        </thead>
        <tbody>
          {WEEKDAY_KEYS.map((day) => (
            <tr key={day}>
              <th scope="row">{WEEKDAY_LABELS[day]}</th>
              <td>
                <input
                  type="number"
                  min={0}
                  max={24}
                  step={0.25}
                  inputMode="decimal"
                  className="field__control"
                  aria-label={`${WEEKDAY_LABELS[day]} total hours`}
                  value={form[day].total}
                  onChange={(e) => onChange(withTotal(form, day, e.target.value))}
                />
              </td>
              <td>
                <input
                  type="number"
                  min={0}
                  max={24}
                  step={0.25}
                  inputMode="decimal"
                  className="field__control"
                  aria-label={`${WEEKDAY_LABELS[day]} billable hours`}
                  value={form[day].billable}
                  onChange={(e) => onChange(withBillable(form, day, e.target.value))}
                />
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <button type="button" className="button button--ghost" onClick={() => onChange(copyMondayToWeekdays(form))}>
        Copy Mon → Tue–Fri
      </button>
    </fieldset>
  );
}

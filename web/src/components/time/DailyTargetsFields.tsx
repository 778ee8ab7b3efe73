import { useId } from "react";
import type { TargetForm } from "../../lib/time/targets";
import { DailyTargetsInputGrid } from "./DailyTargetsInputGrid";
import "./time.css";

interface Props {
  form: TargetForm;
  onChange: (form: TargetForm) => void;
  effectiveFrom: string;
  onEffectiveFromChange: (date: string) => void;
  /** Added to the inputs' names where two schedules could be confused ("organisation"). */
  nameQualifier?: string;
  disabled?: boolean;
}

/**
 * A schedule's start date and its hours per weekday (total and billable);
 * the people page and the organisation default both edit a schedule with
 * it. Checking the values is the caller's, through targetPayload, when it
 * saves.
 */
export function DailyTargetsFields({ form, onChange, effectiveFrom, onEffectiveFromChange, nameQualifier, disabled = false }: Props) {
  const dateId = useId();
  return (
    <div className="daily-targets">
      <div className="field">
        <label className="field__label" htmlFor={dateId}>
          Effective from
        </label>
        <input id={dateId} type="date" className="field__control" value={effectiveFrom} disabled={disabled} onChange={(e) => onEffectiveFromChange(e.target.value)} />
      </div>
      <DailyTargetsInputGrid form={form} onChange={onChange} nameQualifier={nameQualifier} disabled={disabled} />
    </div>
  );
}

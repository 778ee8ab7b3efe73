import { useId } from "react";
import { digitsOnly, durationFromFields, fieldsFromDuration } from "../../lib/time/durationFields";

interface Props {
  label: string;
  /** "H:MM", or "" when both fields are empty. */
  value: string;
  onChange: (value: string) => void;
  disabled?: boolean;
  autoFocus?: boolean;
}

/** Hours (up to three digits) and minutes (up to two), read and written as one duration. */
export function DurationFieldsInput({ label, value, onChange, disabled, autoFocus }: Props) {
  const id = useId();
  // A value typed elsewhere ("1.5") is shown as fields; our own stays as typed.
  const own = /^\d*:\d*$/.test(value) || value === "";
  const fields = own ? { hours: value.split(":")[0] ?? "", minutes: value.split(":")[1] ?? "" } : fieldsFromDuration(value);
  const hoursText = fields.hours;
  const minutesText = fields.minutes;
  return (
    <fieldset className="field duration-fields" disabled={disabled}>
      <legend className="field__label" id={id}>
        {label}
      </legend>
      <div className="duration-fields__row">
        <input
          className="field__control duration-fields__hours"
          inputMode="numeric"
          aria-label={`${label} hours`}
          placeholder="0"
          autoFocus={autoFocus}
          value={hoursText}
          onChange={(e) => {
            const hours = digitsOnly(e.target.value, 3);
            onChange(hours === "" && minutesText === "" ? "" : `${hours}:${minutesText}`);
          }}
          onBlur={() => onChange(durationFromFields(fields))}
        />
        <span aria-hidden="true">:</span>
        <input
          className="field__control duration-fields__minutes"
          inputMode="numeric"
          aria-label={`${label} minutes`}
          placeholder="00"
          onFocus={(e) => e.target.select()}
          value={minutesText}
          onChange={(e) => {
            // Typing into a full field (such as "00") keeps the newest digits.
            const minutes = e.target.value.replace(/\D/g, "").slice(-2);
            // While typing, keep the minutes as typed; leaving the field normalises them.
            onChange(hoursText === "" && minutes === "" ? "" : `${hoursText || "0"}:${minutes}`);
          }}
          onBlur={() => onChange(durationFromFields(fields))}
        />
      </div>
    </fieldset>
  );
}

import { useId, useMemo, useState } from "react";
import type { OrgSettings } from "../../../lib/api/orgs";
import { saveOnboardingPreferences, type OnboardingDefaults, type TimerMode } from "../../../lib/admin/onboardingApi";
import { CAPACITY_ERROR, capacitySeconds, currencyChoice, platformZones, timezoneSuggestions } from "../../../lib/admin/onboardingDefaults";
import { useOrgFeatures } from "../../../lib/org/OrgFeatureProvider";
import { failureText } from "../../../lib/admin/failureText";
import { StepFrame, type StepHeadingProps } from "./StepFrame";

const WEEKDAYS = ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"];
const TIMER_CHOICES: { value: TimerMode; label: string; example: string }[] = [
  { value: "duration", label: "Duration", example: "e.g. 1h 30m" },
  { value: "clock", label: "Start & end times", example: "e.g. 9:00–10:30" },
];

function browserZone(): string | undefined {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone;
  } catch {
    return undefined;
  }
}

interface Props {
  headingProps: StepHeadingProps;
  settings: OrgSettings;
  onBack: () => void;
  onSaved: (settings: OrgSettings) => void;
}

export function DefaultsStep({ headingProps, settings, onBack, onSaved }: Props) {
  const id = useId();
  const features = useOrgFeatures();
  const [currency, setCurrency] = useState<string | undefined>(settings.defaultCurrency);
  const currencies = currencyChoice(features.enabled("currencies"), settings.activeCurrencies, settings.defaultCurrency, currency);
  const [timezone, setTimezone] = useState(settings.timezone || "UTC");
  const zones = useMemo(() => timezoneSuggestions(browserZone(), platformZones()), []);
  const [weekStartDay, setWeekStartDay] = useState(settings.weekStartDay);
  const [hours, setHours] = useState(String((settings.defaultCapacitySeconds ?? 40 * 3600) / 3600));
  const [timerMode, setTimerMode] = useState<TimerMode>(settings.timerMode === "clock" ? "clock" : "duration");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<{ title: string; detail?: string } | undefined>();

  const save = async () => {
    const seconds = capacitySeconds(hours);
    if (seconds === undefined) {
      setError({ title: CAPACITY_ERROR });
      return;
    }
    const defaults: OnboardingDefaults = { timezone: timezone.trim() || "UTC", weekStartDay, defaultCapacitySeconds: seconds, timerMode };
    if (currencies.selected) defaults.defaultCurrency = currencies.selected;
    setBusy(true);
    setError(undefined);
    try {
      onSaved(await saveOnboardingPreferences(defaults));
    } catch (failure) {
      setError({ title: "Could not save your defaults", detail: failureText(failure, "Could not save your defaults") });
      setBusy(false);
    }
  };

  return (
    <StepFrame
      headingProps={headingProps}
      eyebrow="Your defaults"
      title="Make time tracking feel familiar"
      intro="We'll use these as sensible defaults for new people, reports, and time entries."
      error={error}
    >
      <form
        className="onboarding__form onboarding__form--grid"
        noValidate
        onSubmit={(event) => {
          event.preventDefault();
          void save();
        }}
      >
        {currencies.selected && (
          <div className="field">
            <label className="field__label" htmlFor={`${id}-currency`}>
              Default currency
            </label>
            <select id={`${id}-currency`} className="field__control" value={currencies.selected} onChange={(event) => setCurrency(event.target.value)}>
              {currencies.offered.map((code) => (
                <option key={code} value={code}>
                  {code}
                </option>
              ))}
            </select>
          </div>
        )}
        <div className="field">
          <label className="field__label" htmlFor={`${id}-zone`}>
            Timezone
          </label>
          <input
            id={`${id}-zone`}
            className="field__control"
            list={`${id}-zones`}
            value={timezone}
            autoComplete="off"
            onChange={(event) => setTimezone(event.target.value)}
          />
          <datalist id={`${id}-zones`}>
            {zones.map((zone) => (
              <option key={zone} value={zone} />
            ))}
          </datalist>
        </div>
        <div className="field">
          <label className="field__label" htmlFor={`${id}-week`}>
            Week starts on
          </label>
          <select id={`${id}-week`} className="field__control" value={weekStartDay} onChange={(event) => setWeekStartDay(Number(event.target.value))}>
            {WEEKDAYS.map((day, index) => (
              <option key={day} value={index + 1}>
                {day}
              </option>
            ))}
          </select>
        </div>
        <div className="field">
          <label className="field__label" htmlFor={`${id}-capacity`}>
            Default weekly capacity
          </label>
          <div className="onboarding__unit-input">
            <input
              id={`${id}-capacity`}
              className="field__control"
              type="number"
              min={1}
              max={168}
              step={0.5}
              value={hours}
              aria-describedby={`${id}-capacity-unit`}
              onChange={(event) => setHours(event.target.value)}
            />
            <span id={`${id}-capacity-unit`}>hours</span>
          </div>
        </div>
        <fieldset className="onboarding__choices">
          <legend className="field__label">How do you usually enter time?</legend>
          {TIMER_CHOICES.map((choice) => (
            <label key={choice.value} className={`onboarding__choice${timerMode === choice.value ? " onboarding__choice--on" : ""}`}>
              <input type="radio" name={`${id}-timer`} value={choice.value} checked={timerMode === choice.value} onChange={() => setTimerMode(choice.value)} />
              <span className="onboarding__choice-title">{choice.label}</span>
              <span className="onboarding__choice-text">{choice.example}</span>
            </label>
          ))}
        </fieldset>
        <div className="onboarding__actions">
          <button type="button" className="button button--secondary" onClick={onBack}>
            Back
          </button>
          <button type="submit" className="button button--primary" disabled={busy}>
            {busy ? "Saving…" : "Save and continue"}
          </button>
        </div>
      </form>
    </StepFrame>
  );
}

import { useEffect, useId, useRef, useState } from "react";
import { PREVIEW_SPEEDS, type PreviewSpeed } from "../../../lib/admin/mySettingsClock";
import { CLOCK_SIZES, useClockPreferences, writeClockPreferences, type ClockPreferences } from "../../../lib/time/clockPreferences";
import { ClockStyleGallery } from "./ClockStyleGallery";
import { SettingsCard } from "./SettingsCard";

export const SAVED_NOTE_MS = 1600;
const SIZE_LABELS = { small: "Small", medium: "Medium", large: "Large" } as const;

/** How running timers look; every change is stored at once for this person. */
export function TimerDisplayCard({ userId }: { userId: string | undefined }) {
  const id = useId();
  const preferences = useClockPreferences(userId);
  const [saved, setSaved] = useState(false);
  const savedTimer = useRef<number | undefined>(undefined);
  const [speed, setSpeed] = useState<PreviewSpeed>(PREVIEW_SPEEDS[0]);
  const [previewSeconds, setPreviewSeconds] = useState<number>(PREVIEW_SPEEDS[0].start);

  useEffect(() => {
    const tick = window.setInterval(() => setPreviewSeconds((seconds) => seconds + speed.step), 1000);
    return () => window.clearInterval(tick);
  }, [speed]);
  useEffect(() => () => window.clearTimeout(savedTimer.current), []);

  const change = (changes: Partial<ClockPreferences>) => {
    writeClockPreferences(userId, { ...preferences, ...changes });
    setSaved(true);
    window.clearTimeout(savedTimer.current);
    savedTimer.current = window.setTimeout(() => setSaved(false), SAVED_NOTE_MS);
  };

  return (
    <SettingsCard
      title="Timer display"
      aside={
        <span className="my-settings__saved" role="status">
          {saved ? "Saved" : ""}
        </span>
      }
    >
      <div className="my-settings__row">
        <div>
          <p className="my-settings__label" id={`${id}-clock-size-label`}>
            Clock size
          </p>
          <p className="my-settings__hint">Choose the size of both timer clocks on your day view.</p>
        </div>
        <div className="segmented" role="group" aria-labelledby={`${id}-clock-size-label`}>
          {CLOCK_SIZES.map((size) => (
            <button
              key={size}
              type="button"
              className={`segmented__option${preferences.size === size ? " segmented__option--on" : ""}`}
              aria-pressed={preferences.size === size}
              onClick={() => change({ size })}
            >
              {SIZE_LABELS[size]}
            </button>
          ))}
        </div>
      </div>
      <div className="my-settings__row">
        <div>
          <p className="my-settings__label" id={`${id}-show-seconds-label`}>
            Show seconds
          </p>
          <p className="my-settings__hint" id={`${id}-show-seconds-hint`}>
            Display the running timer as hours, minutes and seconds.
          </p>
        </div>
        <button
          type="button"
          role="switch"
          className="switch"
          aria-checked={preferences.showSeconds}
          aria-labelledby={`${id}-show-seconds-label`}
          aria-describedby={`${id}-show-seconds-hint`}
          onClick={() => change({ showSeconds: !preferences.showSeconds })}
        >
          <span className="switch__thumb" aria-hidden="true" />
        </button>
      </div>
      <div className="my-settings__row">
        <div>
          <p className="my-settings__label" id={`${id}-preview-speed-label`}>
            Preview changes
          </p>
          <p className="my-settings__hint">Compare second, minute and hour transitions.</p>
        </div>
        <div className="segmented" role="group" aria-labelledby={`${id}-preview-speed-label`}>
          {PREVIEW_SPEEDS.map((option) => (
            <button
              key={option.id}
              type="button"
              className={`segmented__option${speed.id === option.id ? " segmented__option--on" : ""}`}
              aria-pressed={speed.id === option.id}
              onClick={() => {
                setSpeed(option);
                setPreviewSeconds(option.start);
              }}
            >
              {option.label}
            </button>
          ))}
        </div>
      </div>
      <ClockStyleGallery preferences={preferences} previewSeconds={previewSeconds} onSelect={(style) => change({ style })} />
      <p className="my-settings__footnote">
        The same animation is used when seconds, minutes or hours change. Reduced-motion preferences are respected automatically.
      </p>
    </SettingsCard>
  );
}

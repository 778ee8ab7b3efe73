import { Square } from "lucide-react";
import { useSession } from "../../lib/session/useSession";
import { useClockPreferences, type ClockPreferences } from "../../lib/time/clockPreferences";
import { joinNames, projectColourClass } from "../../lib/time/entryRules";
import type { TimeEntry } from "../../lib/time/model";
import { RunningClock } from "./RunningClock";
import "./time.css";

interface Props {
  entry: Pick<TimeEntry, "projectId" | "notes" | "timerStartedAt">;
  projectName?: string;
  phaseName?: string | null;
  activityName?: string;
  onStop: () => void;
  stopping?: boolean;
  /** The companion leaves out the "Recording" eyebrow. */
  compact?: boolean;
  /** Another person's clock style; the signed-in user's otherwise. */
  clockPreferences?: ClockPreferences;
  /** Focus the stop button on mount. */
  autoFocusStop?: boolean;
}

function startedAtText(timerStartedAt: string | null | undefined): string | null {
  if (!timerStartedAt) return null;
  const started = new Date(timerStartedAt);
  if (Number.isNaN(started.getTime())) return null;
  return `${String(started.getHours()).padStart(2, "0")}:${String(started.getMinutes()).padStart(2, "0")}`;
}

/** The running timer: what it is for, how long it has run, and a stop button. */
export function TimerHero({ entry, projectName, phaseName, activityName, onStop, stopping = false, compact = false, clockPreferences, autoFocusStop }: Props) {
  const session = useSession();
  const own = useClockPreferences(session?.user.id);
  const startedAt = startedAtText(entry.timerStartedAt);
  const preferences = clockPreferences ?? own;
  return (
    <section className={`timer-hero${compact ? " timer-hero--compact" : ""}`} aria-label="Running timer">
      {!compact && (
        <div className="timer-hero__eyebrow">
          <span className="timer-hero__pulse" aria-hidden="true" />
          Recording
        </div>
      )}
      <div className="timer-hero__context">
        <span className={`project-dot ${projectColourClass(entry.projectId)}`} aria-hidden="true" />
        <span>{joinNames(projectName, phaseName, activityName)}</span>
      </div>
      {entry.notes && <p className="timer-hero__notes">{entry.notes}</p>}
      <div className="timer-hero__clock">
        <RunningClock timerStartedAt={entry.timerStartedAt} preferences={compact ? { ...preferences, size: "small" } : preferences} />
        <span className="timer-hero__unit">elapsed</span>
      </div>
      {startedAt && <p className="timer-hero__caption">Started at {startedAt}</p>}
      <div className="timer-hero__actions">
        <button type="button" className="button button--danger" onClick={onStop} disabled={stopping} autoFocus={autoFocusStop}>
          <Square size={14} aria-hidden="true" fill="currentColor" /> {stopping ? "Stopping…" : "Stop timer"}
        </button>
      </div>
    </section>
  );
}

// The running timer in the companion: the compact hero, focused on its stop
// button so a key press ends the work, and the elapsed-time correction.
import { RunningTimerEditControl } from "../../../components/time/RunningTimerEditControl";
import { TimerHero } from "../../../components/time/TimerHero";
import type { TimeEntry } from "../../../lib/time/model";
import type { EntryNames } from "./ReviewCard";

interface Props {
  running: TimeEntry;
  names: EntryNames;
  busy: boolean;
  onStop: () => void;
  onSaved: () => void;
}

export function RunningTimerCard({ running, names, busy, onStop, onSaved }: Props) {
  return (
    <div className="track-companion__timer">
      <TimerHero entry={running} {...names} compact autoFocusStop stopping={busy} onStop={onStop} />
      <RunningTimerEditControl key={running.id} entry={running} onSaved={onSaved} />
    </div>
  );
}

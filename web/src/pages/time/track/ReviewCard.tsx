// The day or week at a glance, with one row at a time open for correction.
import { ChevronLeft, ChevronRight, Play, Square } from "lucide-react";
import { useState, type KeyboardEvent } from "react";
import { ConfirmDialog } from "../../../components/ConfirmDialog";
import { DurationFieldsInput } from "../../../components/time/DurationFieldsInput";
import { EntryLockNote } from "../../../components/time/EntryLockNote";
import { useElapsedSeconds } from "../../../components/time/useElapsedSeconds";
import { addDaysIso } from "../../../lib/format/dates";
import { parseDuration } from "../../../lib/format/duration";
import { useLocalToday } from "../../../lib/hooks/useLocalToday";
import { deleteTimeEntry, updateTimeEntry } from "../../../lib/time/api";
import { DURATION_HINT, projectColourClass, writeErrorText, type LockReason } from "../../../lib/time/entryRules";
import type { TimeEntry } from "../../../lib/time/model";
import { entryDateText, hoursMinutes, loggedSeconds, reviewLabel, reviewSpan, spanContains, type ReviewRange } from "./review";

export interface EntryNames {
  projectName?: string;
  phaseName?: string;
  activityName?: string;
}

interface Props {
  range: ReviewRange;
  anchor: string;
  /** The range's stopped entries, in the order received. */
  entries: readonly TimeEntry[];
  running: TimeEntry | undefined;
  names: (entry: TimeEntry) => EntryNames;
  lockOf: (entry: TimeEntry) => LockReason | undefined;
  busy: boolean;
  onRange: (range: ReviewRange) => void;
  onAnchor: (anchor: string) => void;
  onStartFrom: (entry: TimeEntry) => void;
  onStop: () => void;
  onChanged: () => void;
}

export function ReviewCard({ range, anchor, entries, running, names, lockOf, busy, onRange, onAnchor, onStartFrom, onStop, onChanged }: Props) {
  const [editing, setEditing] = useState<string | null>(null);
  const today = useLocalToday();
  const span = reviewSpan(range, anchor);
  const holdsToday = spanContains(span, today);
  const step = range === "day" ? 1 : 7;
  const unit = range === "day" ? "day" : "week";
  const stopped = entries.filter((e) => !e.isRunning);
  const shownRunning = running && spanContains(span, running.spentDate) ? running : undefined;
  return (
    <section className="track-companion__card" aria-labelledby="track-review-title">
      <div className="track-review__top">
        <div role="group" aria-label="Review range" className="track-review__segments">
          {(["day", "week"] as const).map((value) => (
            <button key={value} type="button" className="button button--ghost" aria-pressed={range === value} onClick={() => onRange(value)}>
              {value === "day" ? "Day" : "This week"}
            </button>
          ))}
        </div>
        <span>{hoursMinutes(loggedSeconds(stopped))} logged</span>
      </div>
      <div className="track-review__nav">
        <button type="button" className="button button--ghost" aria-label={`Previous ${unit}`} onClick={() => onAnchor(addDaysIso(anchor, -step))}>
          <ChevronLeft size={16} aria-hidden="true" />
        </button>
        <h2 id="track-review-title" className="track-review__label">
          {reviewLabel(range, anchor, today)}
        </h2>
        <button type="button" className="button button--ghost" aria-label={`Next ${unit}`} disabled={holdsToday} onClick={() => onAnchor(addDaysIso(anchor, step))}>
          <ChevronRight size={16} aria-hidden="true" />
        </button>
        {!holdsToday && (
          <button type="button" className="button button--ghost" onClick={() => onAnchor(today)}>
            Today
          </button>
        )}
      </div>
      {stopped.length === 0 && !shownRunning ? (
        <p className="track-companion__empty">{range === "day" ? "Nothing logged for this day." : "Nothing logged for this week."}</p>
      ) : (
        <ul className="track-review__list">
          {stopped.map((entry) => (
            <ReviewRow
              key={entry.id}
              entry={entry}
              names={names(entry)}
              lock={lockOf(entry)}
              busy={busy}
              editing={editing === entry.id}
              onEdit={(open) => setEditing(open ? entry.id : null)}
              onStartFrom={() => onStartFrom(entry)}
              onChanged={onChanged}
            />
          ))}
          {shownRunning && <RunningRow key={shownRunning.timerStartedAt ?? shownRunning.id} entry={shownRunning} names={names(shownRunning)} busy={busy} onStop={onStop} />}
        </ul>
      )}
    </section>
  );
}

function metaLine(entry: TimeEntry, names: EntryNames): string {
  let text = entryDateText(entry.spentDate);
  if (entry.isRunning && entry.timerStartedAt) {
    const started = new Date(entry.timerStartedAt);
    if (!Number.isNaN(started.getTime())) {
      text += ` · Started ${String(started.getHours()).padStart(2, "0")}:${String(started.getMinutes()).padStart(2, "0")}`;
    }
  } else if (entry.startedTime && entry.endedTime) {
    text += ` · ${entry.startedTime.slice(0, 5)}–${entry.endedTime.slice(0, 5)}`;
  }
  text += ` · ${names.projectName ?? "—"} · `;
  if (names.phaseName) text += `${names.phaseName} · `;
  return text + (names.activityName ?? "—");
}

function titleOf(entry: TimeEntry, names: EntryNames): string {
  return entry.notes && entry.notes.trim() !== "" ? entry.notes : (names.activityName ?? "—");
}

function RunningRow({ entry, names, busy, onStop }: { entry: TimeEntry; names: EntryNames; busy: boolean; onStop: () => void }) {
  const elapsed = useElapsedSeconds(entry.timerStartedAt);
  return (
    <li className="track-review__row">
      <span className={`track-review__bar ${projectColourClass(entry.projectId)}`} aria-hidden="true" />
      <div className="track-review__main">
        <span className="track-review__title">{titleOf(entry, names)}</span>
        <span className="track-review__meta">{metaLine(entry, names)}</span>
      </div>
      <span className="track-review__duration">{hoursMinutes(elapsed)}</span>
      <button type="button" className="button button--ghost" aria-label="Stop timer" disabled={busy} onClick={onStop}>
        <Square size={14} aria-hidden="true" />
      </button>
    </li>
  );
}

interface RowProps {
  entry: TimeEntry;
  names: EntryNames;
  lock: LockReason | undefined;
  busy: boolean;
  editing: boolean;
  onEdit: (open: boolean) => void;
  onStartFrom: () => void;
  onChanged: () => void;
}

function ReviewRow({ entry, names, lock, busy, editing, onEdit, onStartFrom, onChanged }: RowProps) {
  const project = names.projectName ?? "";
  const [duration, setDuration] = useState("");
  const [notes, setNotes] = useState("");
  const [date, setDate] = useState(entry.spentDate);
  const [saving, setSaving] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const open = () => {
    setDuration(hoursMinutes(entry.hoursSeconds));
    setNotes(entry.notes ?? "");
    setDate(entry.spentDate);
    setError(null);
    onEdit(true);
  };

  const save = async () => {
    const seconds = parseDuration(duration);
    if (seconds === undefined) {
      setError(DURATION_HINT);
      return;
    }
    setSaving(true);
    setError(null);
    try {
      await updateTimeEntry(entry.id, { hours_seconds: seconds, notes: notes.trim() === "" ? null : notes, spent_date: date });
      onEdit(false);
      onChanged();
    } catch (e) {
      setError(writeErrorText(e, "Failed to save entry"));
    } finally {
      setSaving(false);
    }
  };

  const remove = async () => {
    setSaving(true);
    try {
      await deleteTimeEntry(entry.id);
      setConfirming(false);
      onEdit(false);
      onChanged();
    } catch (e) {
      setConfirming(false);
      setError(writeErrorText(e, "Failed to delete entry"));
    } finally {
      setSaving(false);
    }
  };

  const keys = (event: KeyboardEvent) => {
    if (event.key === "Enter") {
      event.preventDefault();
      void save();
    } else if (event.key === "Escape") {
      event.stopPropagation();
      onEdit(false);
    }
  };

  return (
    <li className="track-review__row">
      <span className={`track-review__bar ${projectColourClass(entry.projectId)}`} aria-hidden="true" />
      <div className="track-review__main">
        <span className="track-review__title">{titleOf(entry, names)}</span>
        <span className="track-review__meta">{metaLine(entry, names)}</span>
        {lock ? (
          <EntryLockNote reason={lock} className="track-review__lock" />
        ) : (
          <span className="track-review__flags">
            {entry.billable ? "Billable" : "Non-billable"}
            {entry.productive === false && <span className="badge">Excluded</span>}
            {entry.paid === false && <span className="badge">Unpaid</span>}
          </span>
        )}
        {editing && !lock && (
          <div className="track-review__edit" onKeyDown={keys}>
            <DurationFieldsInput label="Duration" value={duration} onChange={setDuration} disabled={saving} autoFocus />
            <input className="field__control" placeholder="Notes" aria-label="Notes" value={notes} disabled={saving} onChange={(e) => setNotes(e.target.value)} />
            <input className="field__control" type="date" aria-label="Date" value={date} disabled={saving} onChange={(e) => setDate(e.target.value)} onKeyDown={(e) => e.stopPropagation()} />
            <div className="track-companion__actions">
              <button type="button" className="button button--primary" disabled={saving} onClick={() => void save()}>
                {saving ? "…" : "Save"}
              </button>
              <button type="button" className="button button--secondary" disabled={saving} onClick={() => onEdit(false)}>
                Cancel
              </button>
              <button type="button" className="button button--danger" aria-label={`Delete entry: ${project}`} disabled={saving} onClick={() => setConfirming(true)}>
                Delete
              </button>
            </div>
          </div>
        )}
        {error && (
          <p className="track-review__error" role="alert">
            {error}
          </p>
        )}
      </div>
      <span className="track-review__duration">{hoursMinutes(entry.hoursSeconds)}</span>
      <button type="button" className="button button--ghost" aria-label={`Start timer from entry: ${project}`} disabled={busy} onClick={onStartFrom}>
        <Play size={14} aria-hidden="true" />
      </button>
      {!lock && !editing && (
        <button type="button" className="button button--ghost" aria-label={`Edit entry: ${project}`} onClick={open}>
          Edit
        </button>
      )}
      {/* A lock that arrives with a refresh withdraws a delete still being confirmed. */}
      {confirming && !lock && (
        <ConfirmDialog
          title="Delete this time entry?"
          body={`This permanently removes ${project || "this project"}'s entry.`}
          confirmLabel="Delete entry"
          busy={saving}
          onConfirm={() => void remove()}
          onCancel={() => setConfirming(false)}
        />
      )}
    </li>
  );
}

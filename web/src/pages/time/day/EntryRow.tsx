import { Copy, Pencil, Play, Square, Trash2 } from "lucide-react";
import { useState, type FormEvent } from "react";
import { ConfirmDialog } from "../../../components/ConfirmDialog";
import { EntryLockNote } from "../../../components/time/EntryLockNote";
import { formatDuration, parseDuration } from "../../../lib/format/duration";
import { TIMER_ALREADY_RUNNING, entryLabelWithWorkItem, projectColourClass, type LockReason } from "../../../lib/time/entryRules";
import type { TimeEntry } from "../../../lib/time/model";

export interface EntryNames {
  projectName?: string;
  phaseName?: string;
  activityName?: string;
}

interface Props {
  entry: TimeEntry;
  names: EntryNames;
  /** Set when the entry is invoiced or its week approved: it is shown, copied and resumed, never changed. */
  lock?: LockReason;
  /** Live elapsed seconds of the running entry. */
  runningSeconds?: number;
  timerRunning: boolean;
  resuming: boolean;
  onCopy: () => void;
  onResume: () => void;
  onStop: () => void;
  onSave: (hoursSeconds: number, notes: string | null) => Promise<boolean>;
  onDelete: () => Promise<boolean>;
}

function clockTime(instant: string | null | undefined): string | undefined {
  if (!instant) return undefined;
  const date = new Date(instant);
  if (Number.isNaN(date.getTime())) return undefined;
  return `${String(date.getHours()).padStart(2, "0")}:${String(date.getMinutes()).padStart(2, "0")}`;
}

export function entryTitle(entry: Pick<TimeEntry, "notes">, activityName: string | undefined): string {
  if (entry.notes && entry.notes.trim() !== "") return entry.notes;
  return activityName || "—";
}

/** The first part of the meta line: when the entry ran. */
function timePart(entry: TimeEntry): string | undefined {
  if (entry.isRunning) {
    const start = clockTime(entry.timerStartedAt);
    return start ? `${start} – running` : "running";
  }
  if (entry.startedTime && entry.endedTime) return `${entry.startedTime.slice(0, 5)}–${entry.endedTime.slice(0, 5)}`;
  return undefined;
}

/** One entry of the day with its copy, resume, edit and delete actions. */
export function EntryRow({ entry, names, lock, runningSeconds, timerRunning, resuming, onCopy, onResume, onStop, onSave, onDelete }: Props) {
  const [editing, setEditing] = useState(false);
  const [hours, setHours] = useState("");
  const [notes, setNotes] = useState("");
  const [saving, setSaving] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const [deleting, setDeleting] = useState(false);

  const activityLabel = names.activityName ? entryLabelWithWorkItem(entry.workItemName, names.activityName) : undefined;
  const title = entryTitle(entry, names.activityName);
  const duration = entry.isRunning ? (runningSeconds ?? 0) : entry.hoursSeconds;
  const meta = [timePart(entry), names.projectName ?? "—", names.phaseName, activityLabel].filter((part) => !!part).join(" · ");
  const subject = [names.projectName ?? "—", names.phaseName ? `, ${names.phaseName}` : "", activityLabel ? ` ${activityLabel}` : ""].join("");

  const openEditor = () => {
    setHours(formatDuration(duration));
    setNotes(entry.notes ?? "");
    setEditing(true);
  };

  const save = async (event: FormEvent) => {
    event.preventDefault();
    const seconds = parseDuration(hours);
    if (seconds === undefined) return;
    setSaving(true);
    const saved = await onSave(seconds, notes.trim() === "" ? null : notes);
    setSaving(false);
    if (saved) setEditing(false);
  };

  const remove = async () => {
    setDeleting(true);
    const removed = await onDelete();
    setDeleting(false);
    if (removed) setConfirming(false);
  };

  return (
    <li className={`entry-row${entry.isRunning ? " entry-row--running" : ""}`}>
      <span className={`entry-row__bar ${projectColourClass(entry.projectId)}`} aria-hidden="true" />
      <div className="entry-row__main">
        <p className="entry-row__title">
          {title}
          {entry.invoiceId && <span className="entry-row__tag">Inv</span>}
        </p>
        <p className="entry-row__meta">{meta}</p>
        {lock && <EntryLockNote reason={lock} className="entry-row__lock" />}
        {editing && !lock && (
          <form className="entry-row__editor" onSubmit={save} aria-label={`Edit entry: ${subject}`}>
            <input className="field__control" aria-label="Hours" value={hours} onChange={(e) => setHours(e.target.value)} autoFocus />
            <input className="field__control" aria-label="Notes" placeholder="Notes" value={notes} onChange={(e) => setNotes(e.target.value)} />
            <button type="submit" className="button button--primary" disabled={saving}>
              {saving ? "…" : "Save"}
            </button>
            <button type="button" className="button button--secondary" onClick={() => setEditing(false)}>
              Cancel
            </button>
          </form>
        )}
      </div>
      <div className="entry-row__side">
        {entry.isRunning ? (
          <span className="entry-row__flag entry-row__flag--recording">
            <span className="entry-row__pulse" aria-hidden="true" />
            Recording
          </span>
        ) : (
          <>
            <span className="entry-row__flag">{entry.billable ? "Billable" : "Non-billable"}</span>
            {entry.productive === false && <span className="entry-row__flag">Excluded</span>}
            {entry.paid === false && <span className="entry-row__flag">Unpaid</span>}
          </>
        )}
        <span className="entry-row__duration">{formatDuration(duration)}</span>
        <div className="entry-row__actions">
          {entry.isRunning ? (
            <>
              <button type="button" className="button button--ghost" aria-label={`Edit entry: ${subject}`} onClick={openEditor}>
                <Pencil size={16} aria-hidden="true" />
              </button>
              <button type="button" className="button button--ghost" aria-label="Stop timer" onClick={onStop}>
                <Square size={16} aria-hidden="true" />
              </button>
            </>
          ) : (
            <>
              <button
                type="button"
                className="button button--ghost"
                aria-label={`Copy entry: ${subject}`}
                title="Create a new entry without changing the original"
                onClick={onCopy}
              >
                <Copy size={16} aria-hidden="true" />
              </button>
              {entry.timerStartedAt && (
                <button
                  type="button"
                  className="button button--ghost"
                  aria-label={`Resume timer: ${subject}`}
                  title={resuming ? "Starting timer…" : timerRunning ? TIMER_ALREADY_RUNNING : "Start a new timer without changing the original"}
                  disabled={timerRunning || resuming}
                  onClick={onResume}
                >
                  <Play size={16} aria-hidden="true" />
                </button>
              )}
              {!lock && (
                <>
                  <button type="button" className="button button--ghost" aria-label={`Edit entry: ${subject}`} onClick={openEditor}>
                    <Pencil size={16} aria-hidden="true" />
                  </button>
                  <button type="button" className="button button--ghost" aria-label={`Delete entry: ${subject}`} onClick={() => setConfirming(true)}>
                    <Trash2 size={16} aria-hidden="true" />
                  </button>
                </>
              )}
            </>
          )}
        </div>
      </div>
      {confirming && !lock && (
        <ConfirmDialog
          title="Delete this entry?"
          body={
            <>
              This removes <strong>{title}</strong> ({formatDuration(duration)}). This can’t be undone.
            </>
          }
          confirmLabel="Delete"
          busy={deleting}
          onConfirm={() => void remove()}
          onCancel={() => setConfirming(false)}
        />
      )}
    </li>
  );
}

import { useState, type KeyboardEvent } from "react";
import { formatDuration, parseDuration } from "../../lib/format/duration";
import { updateTimeEntry } from "../../lib/time/api";
import { completedDuration } from "../../lib/time/durationFields";
import { DURATION_HINT, elapsedSeconds } from "../../lib/time/entryRules";
import type { TimeEntry } from "../../lib/time/model";
import { DurationFieldsInput } from "./DurationFieldsInput";
import "./time.css";

interface Props {
  entry: Pick<TimeEntry, "id" | "notes" | "timerStartedAt">;
  onSaved: (entry: TimeEntry) => void;
}

/** "Adjust elapsed": correct a running timer's elapsed time and notes in place. */
export function RunningTimerEditControl({ entry, onSaved }: Props) {
  const [open, setOpen] = useState(false);
  const [duration, setDuration] = useState("");
  const [notes, setNotes] = useState("");
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const openEditor = () => {
    setDuration(formatDuration(elapsedSeconds(entry.timerStartedAt, Date.now())));
    setNotes(entry.notes ?? "");
    setError(null);
    setOpen(true);
  };

  const save = async () => {
    const seconds = parseDuration(completedDuration(duration));
    if (seconds === undefined) {
      setError(DURATION_HINT);
      return;
    }
    setSaving(true);
    setError(null);
    try {
      const trimmed = notes.trim();
      const updated = await updateTimeEntry(entry.id, { hours_seconds: seconds, notes: trimmed === "" ? null : trimmed });
      setOpen(false);
      onSaved(updated);
    } catch (e) {
      setError(e instanceof Error && e.message ? e.message : "Failed to update timer");
    } finally {
      setSaving(false);
    }
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      void save();
    } else if (event.key === "Escape") {
      event.preventDefault();
      setOpen(false);
    }
  };

  if (!open) {
    return (
      <button type="button" className="button button--ghost" aria-label="Adjust elapsed time" onClick={openEditor}>
        Adjust elapsed
      </button>
    );
  }
  return (
    <div className="timer-edit" role="group" aria-label="Adjust elapsed time" onKeyDown={onKeyDown}>
      <DurationFieldsInput label="Elapsed" value={duration} onChange={setDuration} disabled={saving} autoFocus />
      <input
        className="field__control"
        aria-label="Notes"
        placeholder="What are you working on?"
        value={notes}
        disabled={saving}
        onChange={(e) => setNotes(e.target.value)}
      />
      {error && (
        <p className="favourite-form__error" role="alert">
          {error}
        </p>
      )}
      <div className="favourite-form__actions">
        <button type="button" className="button button--primary" disabled={saving} onClick={() => void save()}>
          {saving ? "…" : "Save"}
        </button>
        <button type="button" className="button button--ghost" disabled={saving} onClick={() => setOpen(false)}>
          Cancel
        </button>
      </div>
    </div>
  );
}

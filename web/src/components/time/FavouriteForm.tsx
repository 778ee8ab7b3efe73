import { useId, useMemo, useState, type FormEvent } from "react";
import { parseDuration } from "../../lib/format/duration";
import { completedDuration } from "../../lib/time/durationFields";
import { createFavourite } from "../../lib/time/api";
import type { ActivityRecord, PhaseRecord, ProjectRecord, TaskAssignmentRecord } from "../../lib/time/catalogueApi";
import { DURATION_HINT, NO_ACTIVITIES_ASSIGNED_COMPANION, NO_ACTIVITIES_FOR_PHASE, eligibleActivities } from "../../lib/time/entryRules";
import type { Favourite } from "../../lib/time/model";
import { FAVOURITE_CAP_CODE, FAVOURITE_CAP_TEXT, labelForSelection } from "../../lib/time/quickAdd";
import { DurationFieldsInput } from "./DurationFieldsInput";
import "./time.css";

interface Props {
  projects: readonly ProjectRecord[];
  phases: readonly PhaseRecord[];
  activities: readonly ActivityRecord[];
  assignments: readonly TaskAssignmentRecord[];
  onSaved: (favourite: Favourite) => void | Promise<void>;
  onCancel: () => void;
}

export const SELECT_PROJECT_AND_ACTIVITY = "Select a project and activity first.";

function failureText(error: unknown): string {
  if ((error as { code?: unknown } | null)?.code === FAVOURITE_CAP_CODE) return FAVOURITE_CAP_TEXT;
  return error instanceof Error && error.message ? error.message : "Failed to save favourite";
}

/** Project, phase, activity, default duration and notes, saved as a favourite. */
export function FavouriteForm({ projects, phases, activities, assignments, onSaved, onCancel }: Props) {
  const [projectId, setProjectId] = useState(projects.length === 1 ? projects[0]!.id : "");
  const [phaseId, setPhaseId] = useState("");
  const [taskId, setTaskId] = useState("");
  const [duration, setDuration] = useState("");
  const [notes, setNotes] = useState("");
  const [saving, setSaving] = useState(false);
  const [message, setMessage] = useState<{ kind: "error" | "success"; text: string } | null>(null);
  const ids = { project: useId(), phase: useId(), activity: useId(), notes: useId() };

  const projectPhases = useMemo(
    () =>
      phases
        .filter((p) => p.projectId === projectId)
        .sort((a, b) => (a.sortOrder ?? 0) - (b.sortOrder ?? 0) || a.name.localeCompare(b.name)),
    [phases, projectId],
  );
  const phaseName = projectPhases.find((p) => p.id === phaseId)?.name;
  const choice = useMemo(
    () =>
      eligibleActivities(
        activities,
        assignments.filter((a) => a.projectId === projectId),
        phaseId,
        phaseName,
      ),
    [activities, assignments, projectId, phaseId, phaseName],
  );
  const project = projects.find((p) => p.id === projectId);
  const activity = activities.find((a) => a.id === taskId);
  const ready = !!project && !!activity;

  const save = async (event: FormEvent) => {
    event.preventDefault();
    setMessage(null);
    if (!project || !activity) {
      setMessage({ kind: "error", text: SELECT_PROJECT_AND_ACTIVITY });
      return;
    }
    let seconds: number | null = null;
    if (duration.trim() !== "") {
      const parsed = parseDuration(completedDuration(duration));
      if (parsed === undefined) {
        setMessage({ kind: "error", text: DURATION_HINT });
        return;
      }
      seconds = parsed;
    }
    setSaving(true);
    try {
      const favourite = await createFavourite({
        project_id: project.id,
        task_id: activity.id,
        phase_id: phaseId || null,
        default_duration_seconds: seconds,
        notes: notes === "" ? null : notes,
        label: labelForSelection(project.name, phaseName, activity.name),
      });
      setMessage({ kind: "success", text: "Saved as favourite." });
      await onSaved(favourite);
    } catch (e) {
      setMessage({ kind: "error", text: failureText(e) });
    } finally {
      setSaving(false);
    }
  };

  return (
    <form className="favourite-form" aria-label="Add favourite" onSubmit={(e) => void save(e)}>
      <div className="field">
        <label className="field__label" htmlFor={ids.project}>
          Project
        </label>
        <select
          id={ids.project}
          className="field__control"
          value={projectId}
          autoFocus
          onChange={(e) => {
            setProjectId(e.target.value);
            setPhaseId("");
            setTaskId("");
          }}
        >
          <option value="">— select —</option>
          {projects.map((p) => (
            <option key={p.id} value={p.id}>
              {p.name}
            </option>
          ))}
        </select>
      </div>
      {projectPhases.length > 0 && (
        <div className="field">
          <label className="field__label" htmlFor={ids.phase}>
            Phase
          </label>
          <select
            id={ids.phase}
            className="field__control"
            value={phaseId}
            onChange={(e) => {
              setPhaseId(e.target.value);
              setTaskId("");
            }}
          >
            <option value="">No phase</option>
            {projectPhases.map((p) => (
              <option key={p.id} value={p.id}>
                {p.name}
              </option>
            ))}
          </select>
        </div>
      )}
      <div className="field">
        <label className="field__label" htmlFor={ids.activity}>
          Activity
        </label>
        <select id={ids.activity} className="field__control" value={taskId} onChange={(e) => setTaskId(e.target.value)} disabled={!projectId}>
          <option value="">— select —</option>
          {choice.activities.map((a) => (
            <option key={a.id} value={a.id}>
              {a.name}
            </option>
          ))}
        </select>
        {projectId && !choice.projectHasAssignments && <p className="field__hint">{NO_ACTIVITIES_ASSIGNED_COMPANION}</p>}
        {projectId && choice.phaseHasNone && <p className="field__hint">{NO_ACTIVITIES_FOR_PHASE}</p>}
      </div>
      <DurationFieldsInput label="Duration" value={duration} onChange={setDuration} />
      <div className="field">
        <label className="field__label" htmlFor={ids.notes}>
          Notes
        </label>
        <input id={ids.notes} className="field__control" placeholder="What did you work on?" value={notes} onChange={(e) => setNotes(e.target.value)} />
      </div>
      {message && (
        <p className={message.kind === "error" ? "favourite-form__error" : "favourite-form__success"} role={message.kind === "error" ? "alert" : "status"}>
          {message.text}
        </p>
      )}
      <div className="favourite-form__actions">
        <button type="submit" className="button button--primary" disabled={saving || !ready}>
          {saving ? "Saving favourite…" : "Save as favourite"}
        </button>
        <button type="button" className="button button--ghost" onClick={onCancel}>
          Cancel
        </button>
      </div>
    </form>
  );
}

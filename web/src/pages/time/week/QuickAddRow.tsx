import { useState } from "react";
import type { ActivityRecord, PhaseRecord, TaskAssignmentRecord } from "../../../lib/time/catalogueApi";
import { NO_ACTIVITIES_ASSIGNED, NO_ACTIVITIES_FOR_PHASE, TIMER_ALREADY_RUNNING, eligibleActivities } from "../../../lib/time/entryRules";
import { PhaseSelect } from "../../../components/time/PhaseSelect";

interface Props {
  projectName: string;
  phases: readonly PhaseRecord[];
  showPhases: boolean;
  activities: readonly ActivityRecord[];
  assignments: readonly TaskAssignmentRecord[];
  /** Activity ids already shown, per phase id ("" for no phase). */
  existing: (phaseId: string) => ReadonlySet<string>;
  timerRunning: boolean;
  onAdd: (phaseId: string | null, activityId: string) => void;
  onStartTimer: (phaseId: string | null, activityId: string) => void;
  onCancel: () => void;
}

/** Adds an activity row to a project, or starts a timer on it. */
export function QuickAddRow({ projectName, phases, showPhases, activities, assignments, existing, timerRunning, onAdd, onStartTimer, onCancel }: Props) {
  const [phaseId, setPhaseId] = useState("");
  const [activityId, setActivityId] = useState("");
  const phaseName = phases.find((p) => p.id === phaseId)?.name;
  const choice = eligibleActivities(
    activities,
    assignments.map((a) => ({ ...a, isActive: a.isActive !== false })),
    phaseId,
    phaseName,
  );
  const taken = existing(phaseId);
  const offered = choice.activities.filter((a) => !taken.has(a.id));
  return (
    <div className="quick-add-row" role="group" aria-label={`Add an activity row to ${projectName}`}>
      {showPhases && (
        <PhaseSelect
          phases={phases}
          value={phaseId}
          onChange={(next) => {
            setPhaseId(next);
            setActivityId("");
          }}
        />
      )}
      <label className="field">
        <span className="field__label">Activity</span>
        <select className="field__control" value={activityId} onChange={(e) => setActivityId(e.target.value)}>
          <option value="">— select —</option>
          {offered.map((a) => (
            <option key={a.id} value={a.id}>
              {a.name}
            </option>
          ))}
        </select>
      </label>
      {!choice.projectHasAssignments && <p className="field__hint">{NO_ACTIVITIES_ASSIGNED}</p>}
      {choice.phaseHasNone && <p className="field__hint">{NO_ACTIVITIES_FOR_PHASE}</p>}
      <div className="quick-add-row__actions">
        <button type="button" className="button button--primary" disabled={!activityId} onClick={() => onAdd(phaseId || null, activityId)}>
          Add row
        </button>
        <button
          type="button"
          className="button button--secondary"
          disabled={!activityId || timerRunning}
          title={timerRunning ? TIMER_ALREADY_RUNNING : undefined}
          onClick={() => onStartTimer(phaseId || null, activityId)}
        >
          Start Timer
        </button>
        <button type="button" className="button button--ghost" onClick={onCancel}>
          Cancel
        </button>
      </div>
    </div>
  );
}

import { useCallback, useEffect, useState } from "react";
import { Modal } from "../Modal";
import { AddEntryForm } from "../../pages/time/day/AddEntryForm";
import { todayLocal } from "../../lib/format/dates";
import { useSession } from "../../lib/session/useSession";
import { isManagerRole } from "../../lib/types";
import { getCurrentTimer } from "../../lib/time/api";
import {
  listActivities,
  listMyProjects,
  listPhases,
  listTaskAssignments,
  type ActivityRecord,
  type PhaseRecord,
  type ProjectRecord,
  type TaskAssignmentRecord,
} from "../../lib/time/catalogueApi";
import { listActiveProjects } from "../../lib/time/timesheetsApi";
import { groupByProject } from "../../pages/time/day/dayData";
import { useEntryFormLookups } from "../../pages/time/day/useEntryFormLookups";
import { useOrgFeatures } from "../../lib/org/OrgFeatureProvider";

export const PROJECT_UNAVAILABLE_TEXT = "This project is no longer available for time entry.";
export const ENTRY_FORM_FAILED_TEXT = "Could not load the entry form. Please try again.";

interface Loaded {
  projects: ProjectRecord[];
  activities: ActivityRecord[];
  phases: Record<string, PhaseRecord[]>;
  assignments: Record<string, TaskAssignmentRecord[]>;
  timerRunning: boolean;
  assignedIds?: Set<string>;
}

type State = { kind: "loading" } | { kind: "failed" } | { kind: "unavailable" } | { kind: "ready"; data: Loaded };

/** "Add time" for one project on today's date, raised from anywhere in the frame. */
export function GlobalAddEntryDialog({ projectId, onClose }: { projectId: string; onClose: () => void }) {
  const session = useSession();
  const manager = isManagerRole(session?.org.role);
  const [date] = useState(() => todayLocal());
  const [state, setState] = useState<State>({ kind: "loading" });
  const [attempt, setAttempt] = useState(0);
  const features = useOrgFeatures();
  // Work items are kept while the dialog is open; the budget is asked again on every choice.
  const lookups = useEntryFormLookups({
    workItems: features.enabled("smartsheet.sheet_tracking"),
    budgets: features.enabled("budget_warnings"),
    myWork: features.enabled("my_work_items"),
    cacheBudgetsByMonth: false,
  });

  const load = useCallback(async (): Promise<State> => {
    try {
      const [projects, activities, phases, assignments, timer, mine] = await Promise.all([
        listActiveProjects(),
        listActivities(),
        listPhases(),
        listTaskAssignments(),
        getCurrentTimer().catch(() => null),
        manager ? listMyProjects().catch(() => undefined) : Promise.resolve(undefined),
      ]);
      if (!projects.some((p) => p.id === projectId)) return { kind: "unavailable" };
      const ids = new Set(projects.map((p) => p.id));
      return {
        kind: "ready",
        data: {
          projects,
          activities,
          phases: groupByProject(phases, ids),
          assignments: groupByProject(assignments, ids),
          timerRunning: !!timer?.isRunning,
          // Without the answer every listed project counts as assigned.
          assignedIds: manager ? new Set((mine ?? projects).map((p) => p.id)) : undefined,
        },
      };
    } catch {
      return { kind: "failed" };
    }
  }, [manager, projectId]);

  useEffect(() => {
    let live = true;
    void load().then((next) => live && setState(next));
    return () => {
      live = false;
    };
  }, [load, attempt]);

  if (state.kind === "ready") {
    const { data } = state;
    return (
      <AddEntryForm
        date={date}
        projects={data.projects}
        activities={data.activities}
        phasesByProject={data.phases}
        assignmentsByProject={data.assignments}
        initialProjectId={projectId}
        timerRunning={data.timerRunning}
        mayAddUnassigned={manager}
        assignedProjectIds={data.assignedIds}
        workItemsByProject={lookups.workItemsByProject}
        budgetStatus={lookups.budgetStatus}
        myWork={lookups.myWork}
        onSelectionChange={lookups.onSelectionChange}
        onSaved={() => {}}
        onClose={onClose}
      />
    );
  }
  return (
    <Modal title="Add entry" onClose={onClose}>
      <div className="dialog__body" role={state.kind === "loading" ? "status" : "alert"}>
        {state.kind === "loading" && "Loading entry form…"}
        {state.kind === "unavailable" && PROJECT_UNAVAILABLE_TEXT}
        {state.kind === "failed" && ENTRY_FORM_FAILED_TEXT}
      </div>
      <div className="dialog__actions">
        {state.kind === "failed" && (
          <button type="button" className="button button--primary" onClick={() => {
              setState({ kind: "loading" });
              setAttempt((n) => n + 1);
            }}>
            Try again
          </button>
        )}
        <button type="button" className="button button--secondary" onClick={onClose} data-autofocus>
          Cancel
        </button>
      </div>
    </Modal>
  );
}

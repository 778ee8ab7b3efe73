import type { ProjectDashboard } from "../../../lib/projects/dashboardApi";
import type { Project } from "../../../lib/projects/project";
import type { EntryFilters } from "../../../lib/projects/timeEntriesTable";

/** What every tab of the dashboard reads. */
export interface DashboardView {
  dashboard: ProjectDashboard;
  project: Project;
  /** Admin or manager. */
  isManager: boolean;
  enabled: (feature: string) => boolean;
  phasesAvailable: boolean;
  reload: () => Promise<void>;
  /** Opens the Time tab with the entry table filtered. */
  showTime: (filters: Partial<EntryFilters>) => void;
}

/** The Day view's add-entry form for this project, with a phase and activity where given. */
export function addTimeHref(projectId: string, phaseId?: string | null, activityId?: string | null): string {
  const query = new URLSearchParams({ addProject: projectId });
  if (phaseId) query.set("addPhase", phaseId);
  if (activityId) query.set("addActivity", activityId);
  return `/day?${query.toString()}`;
}

// The week grid's model: which projects, phase groups and activity rows are
// shown, with their cell and worked totals. Rebuilt from loaded data on every
// render; pure so the rules are tested without a page.
import type { TimeEntry } from "../../../lib/time/model";

export type ActivityView = "active" | "all_assigned" | "all";
export const ACTIVITY_VIEWS: readonly ActivityView[] = ["active", "all_assigned", "all"];

export interface GridProject {
  id: string;
  name: string;
  isActive?: boolean;
}
export interface GridPhase {
  id: string;
  projectId: string;
  name: string;
  sortOrder?: number;
}
export interface GridAssignment {
  projectId: string;
  taskId: string;
  phaseId?: string | null;
  isActive?: boolean;
}
export interface AddedRow {
  projectId: string;
  phaseId: string | null;
  activityId: string;
}

export type GridEntry = Pick<TimeEntry, "projectId" | "phaseId" | "taskId" | "spentDate" | "hoursSeconds" | "productive" | "workItemName">;

export interface ActivityRow {
  key: string;
  activityId: string;
  name: string;
  workItemName?: string;
  cells: number[];
  worked: number[];
  total: number;
}
export interface PhaseGroup {
  key: string;
  phaseId: string | null;
  name: string;
  rows: ActivityRow[];
  dayTotals: number[];
  total: number;
}
export interface ProjectBlock {
  project: GridProject;
  entryOnly: boolean;
  showPhases: boolean;
  groups: PhaseGroup[];
  dayTotals: number[];
  total: number;
}

export interface GridInput {
  days: readonly string[];
  view: ActivityView;
  weekEntries: readonly GridEntry[];
  recentEntries: readonly GridEntry[];
  projects: readonly GridProject[];
  /** Every project known, for names of archived ones. */
  knownProjects: readonly GridProject[];
  assignedIds: ReadonlySet<string>;
  activities: readonly { id: string; name: string }[];
  phases: readonly GridPhase[];
  assignments: readonly GridAssignment[];
  addedRows: readonly AddedRow[];
  phasesFeature: boolean;
}

export const UNKNOWN_ACTIVITY = "(unknown task)";
export const NO_PHASE = "No phase";

export function rowKey(projectId: string, phaseId: string | null | undefined, activityId: string): string {
  return `${projectId}::${phaseId ?? "none"}::${activityId}`;
}

/** The key of one cell: its row key and its date. */
export function cellKey(projectId: string, phaseId: string | null, activityId: string, day: string): string {
  return `${rowKey(projectId, phaseId, activityId)}::${day}`;
}

/** Whether an entry is counted in the cell of this row and day (phases compared exactly, null with null). */
export function inCell(entry: GridEntry, projectId: string, phaseId: string | null, activityId: string, day: string): boolean {
  return entry.projectId === projectId && (entry.phaseId ?? null) === phaseId && entry.taskId === activityId && entry.spentDate.slice(0, 10) === day;
}

/**
 * Stand-ins for cell saves still running: for each cell the difference
 * between the total typed and what the loaded entries hold, so the cell shows
 * the typed total whether or not a reload has already brought part of it
 * (and the cell's row stays shown while its save runs).
 */
export function pendingCellEntries(pending: ReadonlyMap<string, number>, entries: readonly GridEntry[]): GridEntry[] {
  return [...pending].map(([key, total]) => {
    const [projectId, phase, taskId, spentDate] = key.split("::") as [string, string, string, string];
    const phaseId = phase === "none" ? null : phase;
    const held = entries.filter((e) => inCell(e, projectId, phaseId, taskId, spentDate)).reduce((sum, e) => sum + e.hoursSeconds, 0);
    return { projectId, phaseId, taskId, spentDate, hoursSeconds: total - held, productive: true };
  });
}

const zeros = () => [0, 0, 0, 0, 0, 0, 0];
const sum = (values: readonly number[]) => values.reduce((a, b) => a + b, 0);
const addInto = (target: number[], values: readonly number[]) => values.forEach((v, i) => (target[i] = (target[i] ?? 0) + v));

export function buildWeekGrid(input: GridInput): ProjectBlock[] {
  const { days, view, weekEntries, recentEntries, projects, knownProjects, assignedIds, activities, phases, assignments, addedRows, phasesFeature } = input;
  const activeIds = new Set(projects.map((p) => p.id));
  const recentProjectIds = new Set(recentEntries.map((e) => e.projectId));
  const ownSet =
    view === "all_assigned"
      ? new Set([...assignedIds].filter((id) => activeIds.has(id)))
      : view === "all"
        ? activeIds
        : new Set([...recentProjectIds].filter((id) => activeIds.has(id)));
  const viewSet = view === "all_assigned" ? assignedIds : activeIds;
  const shownIds = [...new Set([...ownSet, ...weekEntries.map((e) => e.projectId), ...addedRows.map((r) => r.projectId)])];
  const byId = new Map([...knownProjects, ...projects].map((p) => [p.id, p]));
  const activityName = new Map(activities.map((a) => [a.id, a.name]));
  const dayIndex = new Map(days.map((d, i) => [d, i]));

  const blocks: ProjectBlock[] = [];
  for (const projectId of shownIds) {
    const project = byId.get(projectId) ?? { id: projectId, name: "(unknown project)", isActive: false };
    const entryOnly = !viewSet.has(projectId) || (view === "active" && !activeIds.has(projectId));
    const projectPhases = phases.filter((ph) => ph.projectId === projectId);
    const showPhases = phasesFeature || projectPhases.length > 0;
    const phaseOf = (phaseId: string | null | undefined) => (showPhases ? (phaseId ?? null) : null);

    // Phase group → activity ids and rows.
    const rows = new Map<string, ActivityRow & { phaseId: string | null }>();
    const ensureRow = (phaseId: string | null, activityId: string) => {
      const key = rowKey(projectId, phaseId, activityId);
      let row = rows.get(key);
      if (!row) {
        row = { key, phaseId, activityId, name: activityName.get(activityId) ?? UNKNOWN_ACTIVITY, cells: zeros(), worked: zeros(), total: 0 };
        rows.set(key, row);
      }
      return row;
    };
    if (!entryOnly) {
      for (const a of assignments) if (a.projectId === projectId && a.isActive !== false) ensureRow(phaseOf(a.phaseId), a.taskId);
    }
    const workItems = new Map<string, Set<string | null>>();
    for (const e of weekEntries) {
      if (e.projectId !== projectId) continue;
      const i = dayIndex.get(e.spentDate.slice(0, 10));
      if (i === undefined) continue;
      const row = ensureRow(phaseOf(e.phaseId), e.taskId);
      row.cells[i]! += e.hoursSeconds;
      if (e.productive !== false) row.worked[i]! += e.hoursSeconds;
      (workItems.get(row.key) ?? workItems.set(row.key, new Set()).get(row.key)!).add(e.workItemName ?? null);
    }
    const recentKeys = new Set(recentEntries.filter((e) => e.projectId === projectId).map((e) => rowKey(projectId, phaseOf(e.phaseId), e.taskId)));
    if (view === "active") for (const e of recentEntries) if (e.projectId === projectId) ensureRow(phaseOf(e.phaseId), e.taskId);
    const addedKeys = new Set<string>();
    if (!entryOnly) {
      for (const r of addedRows) {
        if (r.projectId !== projectId) continue;
        addedKeys.add(ensureRow(phaseOf(r.phaseId), r.activityId).key);
      }
    }

    const weekKeys = new Set(workItems.keys());
    let kept = [...rows.values()];
    if (view === "active") kept = kept.filter((row) => recentKeys.has(row.key) || weekKeys.has(row.key) || addedKeys.has(row.key));
    for (const row of kept) {
      row.total = sum(row.worked);
      const names = workItems.get(row.key);
      if (names && names.size === 1) {
        const only = [...names][0];
        if (only) row.workItemName = only;
      }
    }

    // Groups: the project's phases by sort order (met order for entry-only projects), then "No phase".
    const phaseIdsInRows = [...new Set(kept.map((r) => r.phaseId).filter((id): id is string => id !== null))];
    const orderedPhases: { id: string; name: string }[] = entryOnly
      ? phaseIdsInRows.map((id) => ({ id, name: projectPhases.find((ph) => ph.id === id)?.name ?? "Unknown phase" }))
      : [
          ...[...projectPhases].sort((a, b) => (a.sortOrder ?? 0) - (b.sortOrder ?? 0)),
          ...phaseIdsInRows.filter((id) => !projectPhases.some((ph) => ph.id === id)).map((id) => ({ id, name: "Unknown phase" })),
        ];
    const groups: PhaseGroup[] = [];
    for (const phase of [...orderedPhases, { id: null as string | null, name: NO_PHASE }]) {
      const groupRows = kept.filter((r) => r.phaseId === phase.id).sort((a, b) => a.name.localeCompare(b.name));
      if (groupRows.length === 0 && (phase.id === null || view === "active")) continue;
      const dayTotals = zeros();
      for (const row of groupRows) addInto(dayTotals, row.worked);
      groups.push({
        key: `${projectId}::${phase.id ?? "none"}`,
        phaseId: phase.id,
        name: phase.name,
        rows: groupRows.map(({ phaseId: _phase, ...row }) => row),
        dayTotals,
        total: sum(dayTotals),
      });
    }
    if (view === "active" && groups.length === 0) continue;
    const dayTotals = zeros();
    for (const group of groups) addInto(dayTotals, group.dayTotals);
    blocks.push({ project, entryOnly, showPhases, groups, dayTotals, total: sum(dayTotals) });
  }
  return blocks.sort((a, b) => a.project.name.localeCompare(b.project.name));
}

/** The seven days of the week starting on `weekStart`. */
export function weekDays(weekStart: string, addDays: (date: string, days: number) => string): string[] {
  return Array.from({ length: 7 }, (_, i) => addDays(weekStart, i));
}

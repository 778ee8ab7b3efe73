// Rules every time-tracking screen shares. Pure: callers pass "now" and the
// records they loaded.
import { addDaysIso } from "../format/dates";
import type { TimeEntry, WorkItem } from "./model";

export const DURATION_HINT = "Enter hours as 5, 5:30, or 5.5";
export const TIMER_ALREADY_RUNNING = "A timer is already running";

/** The running timer is derived from loaded entries: the first one still running. */
export function runningEntry<T extends Pick<TimeEntry, "isRunning">>(entries: readonly T[]): T | undefined {
  return entries.find((entry) => entry.isRunning);
}

/** Whole seconds since the timer started; 0 without a readable start, never negative. */
export function elapsedSeconds(timerStartedAt: string | null | undefined, now: number): number {
  if (!timerStartedAt) return 0;
  const started = Date.parse(timerStartedAt);
  if (Number.isNaN(started)) return 0;
  return Math.max(0, Math.floor((now - started) / 1000));
}

export type LockReason = "invoice" | "approval" | "expense";

export const LOCK_TEXTS: Record<LockReason, string> = {
  invoice: "This entry is on an invoice and can no longer be changed.",
  approval: "This week has been approved and can no longer be changed.",
  expense: "This expense is on an invoice and can no longer be changed.",
};

const LOCK_CODES: Record<string, LockReason> = {
  PERIOD_LOCKED: "invoice",
  APPROVAL_LOCKED: "approval",
  EXPENSE_LOCKED: "expense",
};

export function lockReasonForCode(code: string | undefined): LockReason | undefined {
  return code ? LOCK_CODES[code] : undefined;
}

export interface Lockable {
  invoiceId?: string | null;
  /** Set when the same rule judges an expense. */
  isBilled?: boolean;
}

export function lockReasonOf(record: Lockable, weekApprovalStatus?: string | null): LockReason | undefined {
  if (record.invoiceId) return "invoice";
  if (record.isBilled) return "expense";
  if (weekApprovalStatus === "approved") return "approval";
  return undefined;
}

/**
 * The approval status of the person's week holding `date`: the record whose
 * seven days from its week start contain the date. Dates compare as text.
 */
export function approvalStatusOn(
  approvals: readonly { userId: string; weekStart: string; status: string }[],
  userId: string,
  date: string,
): string | undefined {
  const day = date.slice(0, 10);
  return approvals.find((a) => a.userId === userId && a.weekStart <= day && day <= addDaysIso(a.weekStart, 6))?.status;
}

/** The lock text for a refused write, else the error's own message, else the screen's fallback. */
export function writeErrorText(error: unknown, fallback: string): string {
  const code = (error as { code?: unknown } | null)?.code;
  const reason = lockReasonForCode(typeof code === "string" ? code : undefined);
  if (reason) return LOCK_TEXTS[reason];
  const message = error instanceof Error ? error.message : undefined;
  return message && message.trim() !== "" ? message : fallback;
}

const PROJECT_COLOUR_CLASSES = [
  "proj-acme",
  "proj-helios",
  "proj-vista",
  "proj-orbit",
  "proj-studio",
  "proj-sage",
  "proj-clay",
  "proj-slate",
  "proj-sienna",
  "proj-plum",
] as const;

/** A stable colour per project, so a project looks the same on every screen. */
export function projectColourClass(projectId: string): string {
  let h = 0;
  for (let i = 0; i < projectId.length; i += 1) {
    h = (Math.imul(h, 31) + projectId.charCodeAt(i)) >>> 0;
  }
  return PROJECT_COLOUR_CLASSES[h % PROJECT_COLOUR_CLASSES.length]!;
}

/** Names that are known, joined with " · ". */
export function joinNames(...names: (string | null | undefined)[]): string {
  return names.filter((name): name is string => !!name && name.trim() !== "").join(" · ");
}

// ---- Activities -----------------------------------------------------------

export interface TaskAssignmentLike {
  taskId: string;
  phaseId?: string | null;
  isActive?: boolean;
  billable?: boolean;
}

export interface ActivityLike {
  id: string;
  name?: string;
  archivedAt?: string | null;
  phaseIds?: string[] | null;
  phaseId?: string | null;
  phaseNames?: string[] | null;
  defaultBillable?: boolean;
  isDefault?: boolean;
}

export interface ActivityChoice<A> {
  activities: A[];
  /** The project has no active assignment at all: every eligible activity is offered. */
  projectHasAssignments: boolean;
  /** The project has assignments, none for this phase. */
  phaseHasNone: boolean;
}

export const NO_ACTIVITIES_ASSIGNED = "No activities assigned to this project — showing all.";
export const NO_ACTIVITIES_ASSIGNED_COMPANION = "No activities assigned — showing all.";
export const NO_ACTIVITIES_FOR_PHASE = "No activities assigned to this phase.";

function fitsPhase(activity: ActivityLike, phase: string, phaseName: string | undefined): boolean {
  const ids = activity.phaseIds;
  const neutral = ids ? ids.length === 0 : !activity.phaseId;
  if (neutral) return true;
  if (activity.phaseNames && activity.phaseNames.length > 0 && phaseName) {
    // Case is ignored, accents are not: "design" is "Design", "Désign" is not.
    const wanted = phaseName.toLowerCase();
    if (activity.phaseNames.some((name) => name.toLowerCase() === wanted)) return true;
    return false;
  }
  if (!phase) return false;
  return ids ? ids.includes(phase) : activity.phaseId === phase;
}

/** Which activities may be chosen for a project and phase ("" for no phase). */
export function eligibleActivities<A extends ActivityLike>(
  activities: readonly A[],
  assignments: readonly TaskAssignmentLike[],
  phase: string,
  phaseName?: string,
): ActivityChoice<A> {
  const active = assignments.filter((a) => a.isActive);
  const projectHasAssignments = active.length > 0;
  const assigned = new Set(active.filter((a) => (a.phaseId ?? "") === phase).map((a) => a.taskId));
  const list = activities.filter(
    (activity) =>
      !activity.archivedAt &&
      fitsPhase(activity, phase, phaseName) &&
      (!projectHasAssignments || assigned.has(activity.id)),
  );
  return { activities: list, projectHasAssignments, phaseHasNone: projectHasAssignments && assigned.size === 0 };
}

// ---- Billable preview -----------------------------------------------------

export const BILLABLE_HINT = "Billable is determined by the project and activity, not set per entry.";

export interface ProjectBillingLike {
  type?: string | null;
  billBy?: string | null;
}

export function billablePreview(
  project: ProjectBillingLike | undefined,
  activity: ActivityLike | undefined,
  phase: string | null,
  assignments: readonly TaskAssignmentLike[],
): boolean {
  if (!project) return true;
  if (project.type === "non_billable" || project.billBy === "none") return false;
  if (activity) {
    const assignment = assignments.find(
      (a) => a.taskId === activity.id && (a.phaseId ?? null) === (phase || null),
    );
    if (assignment && typeof assignment.billable === "boolean") return assignment.billable;
    if (typeof activity.defaultBillable === "boolean") return activity.defaultBillable;
  }
  return true;
}

// ---- Work items -----------------------------------------------------------

export function workItemPath(item: Pick<WorkItem, "name" | "wbsPath">): string {
  const source = item.wbsPath && item.wbsPath.length > 0 ? item.wbsPath : [item.name];
  const kept = source.filter((segment) => segment.trim().toLowerCase() !== "schedule wbs");
  return kept.length > 0 ? kept.join(" › ") : item.name;
}

/** Items of the chosen phase (all without one), in row order, unnumbered rows last. */
export function workItemsForPhase<W extends Pick<WorkItem, "phaseId" | "rowNumber">>(items: readonly W[], phase: string): W[] {
  const matching = phase ? items.filter((item) => (item.phaseId ?? "") === phase) : [...items];
  return matching.sort((a, b) => {
    const ra = a.rowNumber ?? Number.POSITIVE_INFINITY;
    const rb = b.rowNumber ?? Number.POSITIVE_INFINITY;
    return ra === rb ? 0 : ra < rb ? -1 : 1;
  });
}

/** What choosing a work item does to the rest of the selection. */
export function selectionForWorkItem(
  item: Pick<WorkItem, "phaseId" | "taskTypeId">,
  defaultActivityId: string | undefined,
  currentActivityId: string,
): { phaseId: string; taskId: string } {
  return { phaseId: item.phaseId ?? "", taskId: item.taskTypeId ?? defaultActivityId ?? currentActivityId };
}

export function entryLabelWithWorkItem(workItemName: string | null | undefined, activityName: string): string {
  return workItemName ? `${workItemName} — ${activityName}` : activityName;
}

// ---- Projects referenced but not listed ------------------------------------

export const UNKNOWN_PROJECT_NAME = "(unknown project)";

export interface ProjectLike {
  id: string;
  name: string;
}

export function placeholderProject(id: string) {
  return {
    id,
    name: UNKNOWN_PROJECT_NAME,
    isActive: false,
    type: "tm",
    billBy: "tasks",
    budgetBy: "none",
    clientId: null,
    code: null,
    notes: null,
  };
}

/**
 * Projects the user's entries point at that are not among the listed ones,
 * fetched one by one; a failed fetch stands in a placeholder, never an error.
 */
export async function resolveUnknownProjects<P extends ProjectLike>(
  listed: readonly P[],
  entries: readonly Pick<TimeEntry, "projectId" | "userId">[],
  userId: string,
  fetchProject: (id: string) => Promise<P>,
): Promise<(P | ReturnType<typeof placeholderProject>)[]> {
  const known = new Set(listed.map((p) => p.id));
  const missing = [...new Set(entries.filter((e) => e.userId === userId).map((e) => e.projectId))].filter(
    (id) => !known.has(id),
  );
  return Promise.all(missing.map((id) => fetchProject(id).catch(() => placeholderProject(id))));
}

// The companion entry form's fields and how one choice changes the others.
// Pure, so the rules of work items, phases and prefills are plain functions.
import { formatDate } from "../../../lib/format/dates";
import { selectionForWorkItem } from "../../../lib/time/entryRules";
import type { MyWorkItem, WorkItem } from "../../../lib/time/model";

export interface EntryFields {
  myWorkKey: string;
  date: string;
  projectId: string;
  workItemId: string;
  phaseId: string;
  activityId: string;
  /** As the two-field control gives it: "H:MM", partly typed, or "". */
  duration: string;
  notes: string;
}

export function initialFields(date: string, offeredProjectIds: readonly string[]): EntryFields {
  // With one project to choose from there is nothing to choose.
  const projectId = offeredProjectIds.length === 1 ? offeredProjectIds[0]! : "";
  return { myWorkKey: "", date, projectId, workItemId: "", phaseId: "", activityId: "", duration: "", notes: "" };
}

export function withProject(fields: EntryFields, projectId: string): EntryFields {
  return { ...fields, projectId, workItemId: "", phaseId: "", activityId: "" };
}

export function withPhase(fields: EntryFields, phaseId: string): EntryFields {
  return { ...fields, phaseId, workItemId: "", activityId: "" };
}

/** A work item brings its phase and activity; clearing it clears both. */
export function withWorkItem(fields: EntryFields, item: WorkItem | undefined, defaultActivityId: string | undefined): EntryFields {
  if (!item) return { ...fields, workItemId: "", phaseId: "", activityId: "" };
  const { phaseId, taskId } = selectionForWorkItem(item, defaultActivityId, fields.activityId);
  return { ...fields, workItemId: item.id, phaseId, activityId: taskId };
}

/** A row of assigned work fills what it knows; the project only when it is offered. */
export function withMyWork(fields: EntryFields, item: MyWorkItem, offeredProjectIds: ReadonlySet<string>): EntryFields {
  return {
    ...fields,
    myWorkKey: item.key,
    projectId: item.projectId && offeredProjectIds.has(item.projectId) ? item.projectId : fields.projectId,
    workItemId: item.workItemId ?? "",
    phaseId: item.phaseId ?? "",
    activityId: item.taskId ?? "",
    notes: item.notes ?? "",
    duration: "",
  };
}

export const MY_WORK_PLACEHOLDER = "— prefill from assigned work —";
export const MY_WORK_HINT = "Each row fills the fields Velmora Time can match; complete any missing fields before saving.";

export function myWorkLabel(reportName: string | null | undefined): string {
  return reportName ? `My work · ${reportName}` : "My work";
}

/** Rows of a project the person cannot pick are left out; rows without a project stay. */
export function offeredMyWork(items: readonly MyWorkItem[], offeredProjectIds: ReadonlySet<string>): MyWorkItem[] {
  return items.filter((item) => !item.projectId || offeredProjectIds.has(item.projectId));
}

export function myWorkOptionText(item: MyWorkItem): string {
  let text = item.label;
  if (item.projectName) text += ` · ${item.projectName}`;
  if (item.dueDate) text += ` · due ${formatDate(item.dueDate)}`;
  if (item.unavailableReason) text += ` — ${item.unavailableReason}`;
  return text;
}

// The companion entry form's fields and how one choice changes the others.
// Pure, so the rules of work items, phases and prefills are plain functions.
import { selectionForWorkItem } from "../../../lib/time/entryRules";
import type { WorkItem } from "../../../lib/time/model";
import type { MyWorkFill } from "../../../lib/time/myWork";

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

/** A row of assigned work fills what it knows and clears the duration; the placeholder only forgets the row. */
export function withMyWork(fields: EntryFields, key: string, fill: MyWorkFill | undefined): EntryFields {
  if (!fill) return { ...fields, myWorkKey: key };
  return { ...fields, ...fill, myWorkKey: key, projectId: fill.projectId ?? fields.projectId, duration: "" };
}

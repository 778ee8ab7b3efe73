// The order in which an entry form's problems are reported, shared by the
// companion's form and the Day view's: the first missing choice is the one
// the person is told about.
import { parseDuration } from "../format/duration";
import { DURATION_HINT } from "./entryRules";

export const SELECT_DATE = "Select a date";
export const SELECT_PROJECT = "Select a project";
export const SELECT_WORK_ITEM = "Select a work item";
export const SELECT_ACTIVITY = "Select an activity";
export const WORK_ITEM_WITHOUT_ACTIVITY = "Selected work item has no associated activity";

export interface EntryChoice {
  date: string;
  projectId: string;
  workItemId: string;
  activityId: string;
}

/** The first missing choice, or undefined when the selection is complete. */
export function entrySelectionProblem(choice: EntryChoice, projectHasWorkItems: boolean): string | undefined {
  if (!choice.date) return SELECT_DATE;
  if (!choice.projectId) return SELECT_PROJECT;
  if (projectHasWorkItems && !choice.workItemId) return SELECT_WORK_ITEM;
  if (!choice.activityId) return choice.workItemId ? WORK_ITEM_WITHOUT_ACTIVITY : SELECT_ACTIVITY;
  return undefined;
}

/** A completed entry's duration in seconds (zero allowed), or the hint when it does not parse. */
export function completedSeconds(duration: string): { seconds: number } | { problem: string } {
  const seconds = parseDuration(duration);
  return seconds === undefined ? { problem: DURATION_HINT } : { seconds };
}

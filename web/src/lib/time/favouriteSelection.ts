// Saving an entry form's current selection as a favourite: what is checked
// first, the label it gets, and the text each failure shows.
import { parseDuration } from "../format/duration";
import { DURATION_HINT } from "./entryRules";
import type { NewFavourite } from "./api";
import { FAVOURITE_CAP_CODE, FAVOURITE_CAP_TEXT, labelForSelection } from "./quickAdd";

export const SELECT_PROJECT_AND_ACTIVITY_FIRST = "Select a project and activity first.";
export const SAVED_AS_FAVOURITE = "Saved as favourite.";

export interface FormSelection {
  projectId: string;
  phaseId: string;
  activityId: string;
  hours: string;
  notes: string;
  projectName?: string;
  phaseName?: string;
  activityName?: string;
}

/** The favourite to create, or the text that says why not. */
export function favouriteFromSelection(selection: FormSelection): { favourite: NewFavourite } | { problem: string } {
  if (!selection.projectId || !selection.activityId) return { problem: SELECT_PROJECT_AND_ACTIVITY_FIRST };
  let seconds: number | null = null;
  if (selection.hours.trim() !== "") {
    const parsed = parseDuration(selection.hours);
    if (parsed === undefined) return { problem: DURATION_HINT };
    seconds = parsed;
  }
  return {
    favourite: {
      project_id: selection.projectId,
      task_id: selection.activityId,
      phase_id: selection.phaseId || null,
      default_duration_seconds: seconds,
      notes: selection.notes === "" ? null : selection.notes,
      label: labelForSelection(selection.projectName, selection.phaseName, selection.activityName),
    },
  };
}

export function favouriteSaveErrorText(error: unknown): string {
  if ((error as { code?: unknown } | null)?.code === FAVOURITE_CAP_CODE) return FAVOURITE_CAP_TEXT;
  return error instanceof Error && error.message.trim() !== "" ? error.message : "Failed to save favourite";
}

// Rows of the person's assigned-work report as entry forms offer them: which
// rows are listed, how each reads, and what choosing one fills in. Shared by
// every form that prefills from that report.
import { formatDate } from "../format/dates";
import type { MyWorkItem, MyWorkReport } from "./model";

/** What the forms see when the feature is off or the report cannot be read. */
export const NO_MY_WORK_REPORT: MyWorkReport = { configured: false, reportName: null, items: [] };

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

/** The row a choice names, unless it is unavailable: such rows fill nothing. */
export function chosenMyWork(rows: readonly MyWorkItem[], key: string): MyWorkItem | undefined {
  return rows.find((item) => item.key === key && !item.unavailableReason);
}

export interface MyWorkFill {
  /** Absent when the row's project is not offered: the form keeps its own. */
  projectId?: string;
  workItemId: string;
  phaseId: string;
  activityId: string;
  notes: string;
}

/** What a chosen row fills in; each form also clears its typed duration. */
export function myWorkFill(item: MyWorkItem, offeredProjectIds: ReadonlySet<string>): MyWorkFill {
  const fill: MyWorkFill = {
    workItemId: item.workItemId ?? "",
    phaseId: item.phaseId ?? "",
    activityId: item.taskId ?? "",
    notes: item.notes ?? "",
  };
  if (item.projectId && offeredProjectIds.has(item.projectId)) fill.projectId = item.projectId;
  return fill;
}

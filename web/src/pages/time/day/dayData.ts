// Shaping of loaded records for the day view and the add-entry dialog, and
// the day's totals.
import type { TimeEntry } from "../../../lib/time/model";

/** Records of loaded projects grouped by project id. */
export function groupByProject<T extends { projectId: string }>(records: readonly T[], projectIds: ReadonlySet<string>): Record<string, T[]> {
  const grouped: Record<string, T[]> = {};
  for (const record of records) {
    if (!projectIds.has(record.projectId)) continue;
    (grouped[record.projectId] ??= []).push(record);
  }
  return grouped;
}

export interface DayTotals {
  worked: number;
  excluded: number;
  billable: number;
  nonBillable: number;
  /** Worked time of the stopped entries only. */
  stoppedWorked: number;
}

/** Totals of the day's stopped entries plus the running timer's elapsed time. */
export function dayTotals(entries: readonly TimeEntry[], running: TimeEntry | undefined, runningElapsed: number): DayTotals {
  const stopped = entries.filter((e) => !e.isRunning);
  const worked = stopped.filter((e) => e.productive !== false);
  const stoppedWorked = worked.reduce((sum, e) => sum + e.hoursSeconds, 0);
  const stoppedBillable = worked.filter((e) => e.billable).reduce((sum, e) => sum + e.hoursSeconds, 0);
  const stoppedExcluded = stopped.filter((e) => e.productive === false).reduce((sum, e) => sum + e.hoursSeconds, 0);
  const timerWorked = running && running.productive !== false ? runningElapsed : 0;
  const timerExcluded = running && running.productive === false ? runningElapsed : 0;
  return {
    worked: stoppedWorked + timerWorked,
    excluded: stoppedExcluded + timerExcluded,
    billable: stoppedBillable + (running?.billable ? timerWorked : 0),
    nonBillable: stoppedWorked - stoppedBillable + (running && !running.billable ? timerWorked : 0),
    stoppedWorked,
  };
}

/** Today's entries with the running timer added when it is not among them. */
export function withRunningTimer(entries: readonly TimeEntry[], timer: TimeEntry | null): TimeEntry[] {
  if (!timer || !timer.isRunning || entries.some((e) => e.id === timer.id)) return [...entries];
  return [...entries, timer];
}

// The companion's timer writes that are more than one call or carry a rule:
// favourites and entries restart on today's date, and discarded idle time is
// cut from the stopped entry while the work carries on in a fresh timer.
import { todayLocal } from "../../../lib/format/dates";
import { startTimer, stopTimer, updateTimeEntry } from "../../../lib/time/api";
import type { Favourite, TimeEntry } from "../../../lib/time/model";

export function startFavouriteTimer(favourite: Favourite): Promise<TimeEntry> {
  return startTimer({
    project_id: favourite.projectId,
    task_id: favourite.taskId,
    phase_id: favourite.phaseId ?? null,
    spent_date: todayLocal(),
    notes: favourite.notes ?? null,
    billable: favourite.billable,
    ...(favourite.defaultDurationSeconds ? { hours_seconds: favourite.defaultDurationSeconds } : {}),
  });
}

export function startTimerFromEntry(entry: TimeEntry): Promise<TimeEntry> {
  return startTimer({
    project_id: entry.projectId,
    task_id: entry.taskId,
    phase_id: entry.phaseId ?? null,
    spent_date: todayLocal(),
    notes: entry.notes ?? null,
  });
}

/** Answers the stop reply of the timer the idle time was cut from. */
export async function discardIdleTime(idleSeconds: number): Promise<TimeEntry> {
  const stopped = await stopTimer();
  await updateTimeEntry(stopped.id, {
    hours_seconds: Math.max(0, Math.floor(stopped.hoursSeconds) - Math.floor(idleSeconds)),
  });
  await startTimer({
    project_id: stopped.projectId,
    task_id: stopped.taskId,
    phase_id: stopped.phaseId ?? null,
    spent_date: todayLocal(),
    notes: stopped.notes ?? null,
    billable: stopped.billable,
  });
  return stopped;
}

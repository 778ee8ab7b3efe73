// The Service never books more than a day on one timer: a timer left running
// longer is stopped with its entry capped at exactly 24 hours. The person
// should hear about it, because the entry no longer says how long it ran.
import type { TimeEntry } from "./model";

export const TIMER_LIMIT_SECONDS = 86_400;

export const TIMER_LIMIT_NOTICE =
  "Your timer ran for 24 hours, so it was stopped at the 24-hour limit. Please check the entry and correct its time if needed.";

/** The notice for a stop reply, or null when the timer stopped below the limit. */
export function timerLimitNotice(stopped: Pick<TimeEntry, "hoursSeconds">): string | null {
  return stopped.hoursSeconds >= TIMER_LIMIT_SECONDS ? TIMER_LIMIT_NOTICE : null;
}

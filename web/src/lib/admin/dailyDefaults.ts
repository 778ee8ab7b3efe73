// The organisation daily-target form before its stored defaults arrive: a
// fifth of the weekly capacity on Monday to Friday, billable at 80 %.
import { WEEKDAY_KEYS, type TargetSeconds } from "../time/model";

export function weekdayTargetsFromCapacity(weeklyCapacitySeconds: number): TargetSeconds {
  const total = Math.max(0, Math.floor(weeklyCapacitySeconds / 5));
  const billable = Math.floor((total * 4) / 5);
  const working = new Set(["mon", "tue", "wed", "thu", "fri"]);
  return Object.fromEntries(
    WEEKDAY_KEYS.flatMap((day) => [
      [`${day}TotalSeconds`, working.has(day) ? total : 0],
      [`${day}BillableSeconds`, working.has(day) ? billable : 0],
    ]),
  ) as TargetSeconds;
}

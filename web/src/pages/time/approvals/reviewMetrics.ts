// How a submitted week compares with the person's daily targets once leave
// is taken into account.
import { WEEKDAY_KEYS, type DailyTargetSchedule } from "../../../lib/time/model";

export interface ReviewEntry {
  spentDate: string;
  hoursSeconds: number;
  paid?: boolean;
  productive?: boolean;
  billable: boolean;
  invoiceId?: string | null;
}

export interface WeekMetrics {
  recorded: number;
  paid: number;
  unpaid: number;
  leave: number;
  paidLeave: number;
  unpaidLeave: number;
  worked: number;
  billable: number;
  invoiced: number;
  totalTarget: number;
  billableTarget: number;
  adjustedTotalTarget: number;
  adjustedBillableTarget: number;
  totalTargetPct: number | null;
  billableTargetPct: number | null;
  billableMixPct: number | null;
}

/** a ÷ b as a percentage with two decimals; null when b is not above 0. */
export function percent(a: number, b: number): number | null {
  return b > 0 ? Math.round((a / b) * 10000) / 100 : null;
}

export function formatPercent(value: number | null, none = "No target"): string {
  if (value === null) return none;
  return Number.isInteger(value) ? `${value}%` : `${value.toFixed(1)}%`;
}

function scheduleFor(schedules: readonly DailyTargetSchedule[], day: string): DailyTargetSchedule | undefined {
  return schedules
    .filter((s) => s.effectiveFrom.slice(0, 10) <= day)
    .sort((a, b) => (a.effectiveFrom < b.effectiveFrom ? 1 : -1))[0];
}

function isoWeekdayIndex(day: string): number {
  return (new Date(`${day}T00:00:00Z`).getUTCDay() + 6) % 7;
}

export function weekMetrics(entries: readonly ReviewEntry[], days: readonly string[], schedules: readonly DailyTargetSchedule[]): WeekMetrics {
  const secs = (e: ReviewEntry) => Math.max(0, e.hoursSeconds);
  const total = (list: readonly ReviewEntry[]) => list.reduce((s, e) => s + secs(e), 0);
  const isLeave = (e: ReviewEntry) => e.productive === false;
  const isPaid = (e: ReviewEntry) => e.paid !== false;
  const workedEntries = entries.filter((e) => isPaid(e) && !isLeave(e));
  const billableEntries = workedEntries.filter((e) => e.billable);

  let totalTarget = 0;
  let billableTarget = 0;
  let adjustedTotalTarget = 0;
  let adjustedBillableTarget = 0;
  for (const day of days) {
    const schedule = scheduleFor(schedules, day);
    const key = WEEKDAY_KEYS[isoWeekdayIndex(day)]!;
    const dayTotal = schedule ? schedule[`${key}TotalSeconds`] : 0;
    const dayBillable = schedule ? schedule[`${key}BillableSeconds`] : 0;
    const dayLeave = total(entries.filter((e) => isLeave(e) && e.spentDate.slice(0, 10) === day));
    const adjusted = dayTotal - Math.min(dayTotal, dayLeave);
    totalTarget += dayTotal;
    billableTarget += dayBillable;
    adjustedTotalTarget += adjusted;
    adjustedBillableTarget += dayTotal > 0 ? Math.round((dayBillable * adjusted) / dayTotal) : 0;
  }
  const worked = total(workedEntries);
  const billable = total(billableEntries);
  const leaveEntries = entries.filter(isLeave);
  return {
    recorded: total(entries),
    paid: total(entries.filter(isPaid)),
    unpaid: total(entries.filter((e) => !isPaid(e))),
    leave: total(leaveEntries),
    paidLeave: total(leaveEntries.filter(isPaid)),
    unpaidLeave: total(leaveEntries.filter((e) => !isPaid(e))),
    worked,
    billable,
    invoiced: total(billableEntries.filter((e) => !!e.invoiceId)),
    totalTarget,
    billableTarget,
    adjustedTotalTarget,
    adjustedBillableTarget,
    totalTargetPct: percent(worked, adjustedTotalTarget),
    billableTargetPct: percent(billable, adjustedBillableTarget),
    billableMixPct: percent(billable, worked),
  };
}

// Daily-target schedules: which one is in force, and the editable form the
// people page and the organisation settings share.
import { WEEKDAY_KEYS, WEEKDAY_LABELS, type DailyTargetSchedule, type TargetSeconds, type WeekdayKey } from "./model";

export interface DayTarget {
  totalSeconds: number;
  billableSeconds: number;
}

/** ISO date's weekday key, read at noon UTC so no time zone moves the day. */
export function weekdayKeyOf(date: string): WeekdayKey {
  const day = new Date(`${date.slice(0, 10)}T12:00:00Z`).getUTCDay();
  return WEEKDAY_KEYS[(day + 6) % 7]!;
}

export function sortSchedules<S extends { effectiveFrom: string }>(schedules: readonly S[]): S[] {
  return [...schedules].sort((a, b) => (a.effectiveFrom < b.effectiveFrom ? -1 : a.effectiveFrom > b.effectiveFrom ? 1 : 0));
}

/** The latest schedule that starts on or before the date; none gives 0 and 0. */
export function targetOn(schedules: readonly DailyTargetSchedule[], date: string): DayTarget {
  let inForce: DailyTargetSchedule | undefined;
  for (const schedule of schedules) {
    if (schedule.effectiveFrom <= date && (!inForce || schedule.effectiveFrom > inForce.effectiveFrom)) inForce = schedule;
  }
  if (!inForce) return { totalSeconds: 0, billableSeconds: 0 };
  const key = weekdayKeyOf(date);
  return { totalSeconds: inForce[`${key}TotalSeconds`], billableSeconds: inForce[`${key}BillableSeconds`] };
}

/** Hours typed in a target field: undefined for empty, null for invalid, else seconds. */
export function parseTargetHours(text: string): number | undefined | null {
  const trimmed = text.trim();
  if (trimmed === "") return undefined;
  if (!/^(\d+(\.\d*)?|\.\d+)$/.test(trimmed)) return null;
  const hours = Number(trimmed);
  if (hours < 0 || hours > 24) return null;
  return Math.round(hours * 3600);
}

/** Seconds as hours with at most two decimals ("7.5", "5.92", "8"). */
export function hoursText(seconds: number): string {
  return String(Math.round((seconds / 3600) * 100) / 100);
}

export interface DayForm {
  total: string;
  billable: string;
  billableTyped: boolean;
}
export type TargetForm = Record<WeekdayKey, DayForm>;

export function emptyTargetForm(): TargetForm {
  return Object.fromEntries(WEEKDAY_KEYS.map((k) => [k, { total: "", billable: "", billableTyped: false }])) as TargetForm;
}

export function targetFormFrom(schedule: TargetSeconds): TargetForm {
  return Object.fromEntries(
    WEEKDAY_KEYS.map((k) => [
      k,
      { total: hoursText(schedule[`${k}TotalSeconds`]), billable: hoursText(schedule[`${k}BillableSeconds`]), billableTyped: true },
    ]),
  ) as TargetForm;
}

/** Typing a total suggests 80 % billable until the person types a billable value. */
export function withTotal(form: TargetForm, day: WeekdayKey, text: string): TargetForm {
  const current = form[day];
  const next: DayForm = { ...current, total: text };
  const seconds = parseTargetHours(text);
  if (!current.billableTyped && typeof seconds === "number") next.billable = hoursText(Math.floor((seconds * 4) / 5));
  return { ...form, [day]: next };
}

export function withBillable(form: TargetForm, day: WeekdayKey, text: string): TargetForm {
  return { ...form, [day]: { ...form[day], billable: text, billableTyped: true } };
}

export function copyMondayToWeekdays(form: TargetForm): TargetForm {
  const monday = form.mon;
  return { ...form, tue: { ...monday }, wed: { ...monday }, thu: { ...monday }, fri: { ...monday } };
}

export function formHasInput(form: TargetForm): boolean {
  return WEEKDAY_KEYS.some((k) => form[k].total.trim() !== "" || form[k].billable.trim() !== "");
}

export type TargetPayload = { effective_from: string } & Record<`${WeekdayKey}_${"total" | "billable"}_seconds`, number>;

/** The payload to send, or the first error to show. */
export function targetPayload(form: TargetForm, effectiveFrom: string): { payload: TargetPayload } | { error: string } {
  if (effectiveFrom.trim() === "") return { error: "Effective date is required" };
  const payload = { effective_from: effectiveFrom } as TargetPayload;
  for (const k of WEEKDAY_KEYS) {
    const total = parseTargetHours(form[k].total);
    const billable = parseTargetHours(form[k].billable);
    if (total === null || billable === null) return { error: `${WEEKDAY_LABELS[k]}: enter hours between 0 and 24` };
    if ((billable ?? 0) > (total ?? 0)) return { error: `${WEEKDAY_LABELS[k]} billable hours can't exceed total hours` };
    payload[`${k}_total_seconds`] = total ?? 0;
    payload[`${k}_billable_seconds`] = billable ?? 0;
  }
  return { payload };
}

export function appliedTargetsMessage(count: number): string {
  return `Targets applied to ${count} active ${count === 1 ? "person" : "people"}. Their targets now qualify for the pet.`;
}

export const APPLY_TARGETS_PROMPT = "Apply targets to every active person?";
export function applyTargetsBody(date: string): string {
  return `Targets will apply from ${date}. Any target already scheduled for a person on that exact date will be replaced.`;
}

export function deleteSchedulePrompt(effectiveFrom: string, derived: boolean, today: string): { title: string; body: string } {
  return {
    title: `Delete schedule effective ${derived ? "from the start" : effectiveFrom}?`,
    body:
      effectiveFrom <= today
        ? "Past days will fall back to the previous schedule, or no schedule. This cannot be undone."
        : "This future schedule will be permanently removed.",
  };
}

// The companion's day and week review: which dates it covers, how it is
// named, and what it adds up. Weeks here always start on Monday.
import { addDaysIso, weekStartOf } from "../../../lib/format/dates";
import type { TimeEntry } from "../../../lib/time/model";

export type ReviewRange = "day" | "week";

export function reviewSpan(range: ReviewRange, anchor: string): { from: string; to: string } {
  if (range === "day") return { from: anchor, to: anchor };
  const from = weekStartOf(anchor, 1);
  return { from, to: addDaysIso(from, 6) };
}

export function spanContains(span: { from: string; to: string }, date: string): boolean {
  return span.from <= date && date <= span.to;
}

/** Today's copy wins: it is the fresher answer for the running timer. */
export function mergeById<T extends { id: string }>(rangeEntries: readonly T[], todayEntries: readonly T[]): T[] {
  const today = new Map(todayEntries.map((e) => [e.id, e]));
  const merged = rangeEntries.map((e) => today.get(e.id) ?? e);
  const seen = new Set(merged.map((e) => e.id));
  return [...merged, ...todayEntries.filter((e) => !seen.has(e.id))];
}

function utc(date: string): Date {
  return new Date(`${date}T00:00:00Z`);
}

const dayFormat = new Intl.DateTimeFormat("en-AU", { weekday: "short", day: "numeric", month: "short", timeZone: "UTC" });
const dayMonthFormat = new Intl.DateTimeFormat("en-AU", { day: "numeric", month: "short", timeZone: "UTC" });

export function entryDateText(date: string): string {
  return dayFormat.format(utc(date));
}

export function reviewLabel(range: ReviewRange, anchor: string, today: string): string {
  const span = reviewSpan(range, anchor);
  if (range === "day") return `${anchor === today ? "Today · " : ""}${entryDateText(anchor)}`;
  const sameMonth = span.from.slice(0, 7) === span.to.slice(0, 7);
  const first = sameMonth ? String(utc(span.from).getUTCDate()) : dayMonthFormat.format(utc(span.from));
  const text = `${first}–${dayMonthFormat.format(utc(span.to))}`;
  return spanContains(span, today) ? `This week · ${text}` : text;
}

/** Stopped time that counts towards the day; excluded entries do not. */
export function loggedSeconds(entries: readonly Pick<TimeEntry, "isRunning" | "productive" | "hoursSeconds">[]): number {
  return entries.filter((e) => !e.isRunning && e.productive !== false).reduce((sum, e) => sum + e.hoursSeconds, 0);
}

export function hoursMinutes(seconds: number): string {
  const minutes = Math.floor(Math.max(0, seconds) / 60);
  return `${Math.floor(minutes / 60)}:${String(minutes % 60).padStart(2, "0")}`;
}

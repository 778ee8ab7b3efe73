// Calendar dates are "YYYY-MM-DD" strings. Anything that must not shift with
// the viewer's time zone is computed in UTC.

const ISO_DATE_PREFIX = /^(\d{4})-(\d{2})-(\d{2})/;
const DAY_MS = 86_400_000;

function pad(n: number): string {
  return String(n).padStart(2, "0");
}

function utcDateString(date: Date): string {
  return `${date.getUTCFullYear()}-${pad(date.getUTCMonth() + 1)}-${pad(date.getUTCDate())}`;
}

export function todayLocal(now: Date = new Date()): string {
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

export function toIsoDate(instant: Date): string {
  return utcDateString(instant);
}

function parseIsoDate(date: string): Date | undefined {
  const match = ISO_DATE_PREFIX.exec(date);
  if (!match) return undefined;
  const parsed = new Date(Date.UTC(Number(match[1]), Number(match[2]) - 1, Number(match[3])));
  return Number.isNaN(parsed.getTime()) ? undefined : parsed;
}

/** ISO weekday, 1 = Monday … 7 = Sunday. */
function isoWeekday(date: Date): number {
  return ((date.getUTCDay() + 6) % 7) + 1;
}

export function weekStartOf(date: string, weekStartDay = 1): string {
  const day = parseIsoDate(date);
  if (!day) return date;
  const back = (isoWeekday(day) - weekStartDay + 7) % 7;
  return utcDateString(new Date(day.getTime() - back * DAY_MS));
}

export function weekStartDate(instant: Date, weekStartDay = 1): Date {
  const start = weekStartOf(utcDateString(instant), weekStartDay);
  return parseIsoDate(start)!;
}

export function addDaysIso(date: string, days: number): string {
  const day = parseIsoDate(date);
  if (!day) return date;
  return utcDateString(new Date(day.getTime() + days * DAY_MS));
}

export function addDays(instant: Date, days: number): Date {
  const result = new Date(instant);
  result.setDate(result.getDate() + days);
  return result;
}

const dayLabelFormat = new Intl.DateTimeFormat("en-AU", { weekday: "short", day: "numeric", month: "short" });

export function formatDayLabel(instant: Date): string {
  return dayLabelFormat.format(instant);
}

const dateFormat = new Intl.DateTimeFormat("en-AU", { day: "numeric", month: "short", year: "numeric", timeZone: "UTC" });

export function formatDate(value: Date | string | null | undefined, fallback = "—"): string {
  if (value === null || value === undefined || value === "") return fallback;
  let day: Date | undefined;
  if (value instanceof Date) {
    if (Number.isNaN(value.getTime())) return fallback;
    day = new Date(Date.UTC(value.getFullYear(), value.getMonth(), value.getDate()));
  } else {
    day = parseIsoDate(value);
  }
  return day ? dateFormat.format(day) : fallback;
}

const dateTimeFormat = new Intl.DateTimeFormat("en-AU", {
  day: "numeric",
  month: "short",
  year: "numeric",
  hour: "numeric",
  minute: "2-digit",
});

export function formatDateTime(value: Date | string | null | undefined, fallback = "—"): string {
  if (value === null || value === undefined || value === "") return fallback;
  const instant = value instanceof Date ? value : new Date(value);
  return Number.isNaN(instant.getTime()) ? fallback : dateTimeFormat.format(instant);
}

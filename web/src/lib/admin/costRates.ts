// The cost-rate timeline: rows in date order, which rows may still be
// removed, and the checks on a scheduled change. "Today" is the UTC calendar
// date, the day the Service counts from.
import { formatDayLabel } from "../format/dates";
import { formatMoney } from "../format/money";
import { DERIVED_SCHEDULE_DATE } from "../time/model";
import { readRateMinor, rateFieldText } from "./amounts";
import type { CostRate } from "./membersApi";

export function utcToday(now: Date = new Date()): string {
  return now.toISOString().slice(0, 10);
}

export function sortCostRates(rows: readonly CostRate[]): CostRate[] {
  return [...rows].sort((a, b) => (a.effectiveFrom < b.effectiveFrom ? -1 : a.effectiveFrom > b.effectiveFrom ? 1 : 0));
}

/** Only changes still to come can be taken back. */
export function isRemovable(row: CostRate, today: string): boolean {
  return row.effectiveFrom > today;
}

/** A date at local noon, so no time zone moves it to a neighbouring day. */
export function dateAtLocalNoon(date: string): Date {
  const [year, month, day] = date.split("-").map(Number);
  return new Date(year!, (month ?? 1) - 1, day ?? 1, 12);
}

export function costRateDateLabel(effectiveFrom: string): string {
  return effectiveFrom === DERIVED_SCHEDULE_DATE ? "Original rate" : formatDayLabel(dateAtLocalNoon(effectiveFrom));
}

export function costRateAmountText(minor: number | null, currency: string | undefined): string {
  if (minor === null) return "—";
  return currency ? formatMoney(minor, currency) : rateFieldText(minor);
}

export function scheduleCostRateBody(
  effectiveFrom: string,
  rateText: string,
  today: string,
): { body: { effective_from: string; cost_rate_minor: number } } | { error: string } {
  if (effectiveFrom === "" || effectiveFrom <= today) return { error: "Effective date must be after today" };
  const rate = readRateMinor(rateText);
  if ("invalid" in rate) return { error: "Enter a non-negative cost rate." };
  if (rate.value === null) return { error: "Cost rate is required" };
  return { body: { effective_from: effectiveFrom, cost_rate_minor: rate.value } };
}

// Typed hours and money become integers by scaling the decimal text itself:
// 0.1 h is 360 seconds and 1,234.56 is 123456 cents, never the nearest
// binary fraction of them.

export const SECONDS_PER_HOUR = 3600;
export const MINOR_PER_MAJOR = 100;

const DECIMAL = /^(\d{1,3}(,\d{3})+|\d*)(\.(\d*))?$/;

export type AmountReading = { kind: "blank" } | { kind: "invalid" } | { kind: "value"; value: number };

/**
 * Reads a non-negative decimal ("12.5", "1,234.56", ".5") and multiplies it
 * by `scale`, rounding half up. Signs, exponents and other text are invalid.
 */
export function readScaledAmount(text: string, scale: number): AmountReading {
  const trimmed = text.trim();
  if (trimmed === "") return { kind: "blank" };
  const match = DECIMAL.exec(trimmed);
  if (!match) return { kind: "invalid" };
  const whole = (match[1] ?? "").replaceAll(",", "");
  const fraction = match[4] ?? "";
  if (whole === "" && fraction === "") return { kind: "invalid" };
  const numerator = BigInt(`${whole}${fraction}` || "0") * BigInt(scale);
  const denominator = 10n ** BigInt(fraction.length);
  const rounded = (numerator * 2n + denominator) / (denominator * 2n);
  const value = Number(rounded);
  return Number.isSafeInteger(value) ? { kind: "value", value } : { kind: "invalid" };
}

/** Seconds of typed hours; undefined when unreadable, null when blank. */
export function hoursToSeconds(text: string): number | null | undefined {
  return settle(readScaledAmount(text, SECONDS_PER_HOUR));
}

/** Minor units of a typed amount; undefined when unreadable, null when blank. */
export function moneyToMinor(text: string): number | null | undefined {
  return settle(readScaledAmount(text, MINOR_PER_MAJOR));
}

function settle(reading: AmountReading): number | null | undefined {
  if (reading.kind === "blank") return null;
  return reading.kind === "value" ? reading.value : undefined;
}

/** Seconds as the plain number of hours an edit field shows ("40", "12.5"). */
export function secondsAsHoursText(seconds: number | null | undefined): string {
  if (seconds === null || seconds === undefined) return "";
  return String(Math.round((seconds / SECONDS_PER_HOUR) * 10000) / 10000);
}

/** Minor units with two decimals for an edit field ("1234.50"). */
export function minorAsAmountText(minor: number | null | undefined): string {
  if (minor === null || minor === undefined) return "";
  const sign = minor < 0 ? "-" : "";
  const abs = Math.abs(minor);
  return `${sign}${Math.floor(abs / 100)}.${String(abs % 100).padStart(2, "0")}`;
}

// Amounts typed by people (rates in currency units, capacities in hours) are
// read as decimal text and scaled with integer arithmetic: 150.5 × 100 must
// be exactly 15050, which binary floating point does not promise.

const DECIMAL = /^(\d+)(?:\.(\d*))?$|^\.(\d+)$/;

/**
 * The non-negative decimal `text` times `factor`, rounded half up to a whole
 * number; undefined when the text is not a plain non-negative decimal.
 */
export function scaleDecimal(text: string, factor: number): number | undefined {
  const match = DECIMAL.exec(text.trim());
  if (!match) return undefined;
  const whole = match[1] ?? "0";
  const fraction = match[2] ?? match[3] ?? "";
  const denominator = 10n ** BigInt(fraction.length);
  const numerator = BigInt(whole + fraction) * BigInt(factor);
  const rounded = (numerator * 2n + denominator) / (denominator * 2n);
  return rounded <= BigInt(Number.MAX_SAFE_INTEGER) ? Number(rounded) : undefined;
}

export type AmountReading = { value: number | null } | { invalid: true };

/** A rate in currency units as minor units: blank is null, anything else must be a decimal ≥ 0. */
export function readRateMinor(text: string): AmountReading {
  if (text.trim() === "") return { value: null };
  const minor = scaleDecimal(text, 100);
  return minor === undefined ? { invalid: true } : { value: minor };
}

export const MIN_WEEKLY_CAPACITY_SECONDS = 3600;
export const MAX_WEEKLY_CAPACITY_SECONDS = 168 * 3600;

/** Weekly capacity typed in hours, as seconds when it lies between 1 and 168 hours. */
export function readWeeklyCapacitySeconds(text: string): number | undefined {
  const seconds = scaleDecimal(text, 3600);
  if (seconds === undefined || seconds < MIN_WEEKLY_CAPACITY_SECONDS || seconds > MAX_WEEKLY_CAPACITY_SECONDS) return undefined;
  return seconds;
}

/** Minor units as the two-decimal text a rate field shows; blank for none. */
export function rateFieldText(minor: number | null | undefined): string {
  if (minor === null || minor === undefined) return "";
  const sign = minor < 0 ? "-" : "";
  const abs = Math.abs(minor);
  return `${sign}${Math.floor(abs / 100)}.${String(abs % 100).padStart(2, "0")}`;
}

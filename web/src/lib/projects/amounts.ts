// Hours and money are typed as decimal text and stored as whole seconds and
// minor units. The text is read digit by digit into an exact integer and
// scaled there: reading it through a binary float first would turn 0.1 h
// into 359.99… seconds and round some cents the wrong way.

export type AmountReading = { state: "empty" } | { state: "invalid" } | { state: "valid"; value: number };

export const SECONDS_PER_HOUR = 3600;
export const MINOR_PER_MAJOR = 100;

// Digits with optional thousands commas ("1,234"), then an optional
// fraction. A leading sign or an exponent is not a typed amount.
const DECIMAL_TEXT = /^(?:(\d{1,3}(?:,\d{3})+)|(\d+))?(?:\.(\d*))?$/;

/**
 * Reads a non-negative decimal and multiplies it by `factor`, rounding half
 * up to a whole number; blank text is "empty", anything else that is not
 * such a number (or too large to count exactly) is "invalid".
 */
export function readScaledDecimal(text: string, factor: number): AmountReading {
  const trimmed = text.trim();
  if (trimmed === "") return { state: "empty" };
  const match = DECIMAL_TEXT.exec(trimmed);
  if (!match) return { state: "invalid" };
  const whole = (match[1] ?? match[2] ?? "").replaceAll(",", "");
  const fraction = match[3] ?? "";
  if (whole === "" && fraction === "") return { state: "invalid" };
  const digits = BigInt(`${whole}${fraction}` || "0");
  const divisor = 10n ** BigInt(fraction.length);
  const scaled = digits * BigInt(factor);
  const quotient = scaled / divisor;
  const rounded = (scaled % divisor) * 2n >= divisor ? quotient + 1n : quotient;
  if (rounded > BigInt(Number.MAX_SAFE_INTEGER)) return { state: "invalid" };
  return { state: "valid", value: Number(rounded) };
}

export function readHours(text: string): AmountReading {
  return readScaledDecimal(text, SECONDS_PER_HOUR);
}

export function readMoney(text: string): AmountReading {
  return readScaledDecimal(text, MINOR_PER_MAJOR);
}

/** A percentage typed as a decimal (hundredths kept); blank is "empty". */
export function readPercent(text: string): AmountReading {
  const reading = readScaledDecimal(text, 100);
  return reading.state === "valid" ? { state: "valid", value: reading.value / 100 } : reading;
}

/** The value, or null for blank or unreadable text. */
export function valueOrNull(reading: AmountReading): number | null {
  return reading.state === "valid" ? reading.value : null;
}

/** Valid when blank or a number of 0 or more. */
export function isOptionalAmount(reading: AmountReading): boolean {
  return reading.state !== "invalid";
}

/** Valid only when a number of 0 or more is typed. */
export function isRequiredAmount(reading: AmountReading): boolean {
  return reading.state === "valid";
}

/** A percentage field holding 0 to 100. */
export function isPercentInRange(reading: AmountReading): boolean {
  return reading.state === "valid" && reading.value <= 100;
}

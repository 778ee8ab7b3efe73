// Alert thresholds are typed as percentages; like the other amounts they are
// read from the decimal text itself (hundredths kept).
import { readScaledAmount } from "./amounts";

/** The percentage typed; null when blank, undefined when unreadable. */
export function percentValue(text: string): number | null | undefined {
  const reading = readScaledAmount(text, 100);
  if (reading.kind === "blank") return null;
  return reading.kind === "value" ? reading.value / 100 : undefined;
}

/** A typed percentage from 0 to 100. */
export function isPercent(value: number | null | undefined): value is number {
  return typeof value === "number" && value <= 100;
}

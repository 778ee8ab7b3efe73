// The two-field (hours, minutes) duration control: its text in and out goes
// through the shared duration parser.
import { parseDuration } from "../format/duration";

export interface DurationFields {
  hours: string;
  minutes: string;
}

export function fieldsFromDuration(text: string): DurationFields {
  const seconds = parseDuration(text);
  if (seconds === undefined) return { hours: "", minutes: "" };
  const totalMinutes = Math.round(seconds / 60);
  return { hours: String(Math.floor(totalMinutes / 60)), minutes: String(totalMinutes % 60).padStart(2, "0") };
}

export function durationFromFields({ hours, minutes }: DurationFields): string {
  if (hours.trim() === "" && minutes.trim() === "") return "";
  const h = Math.max(0, Number(hours.trim() || "0") || 0);
  const m = Math.min(59, Math.max(0, Number(minutes.trim() || "0") || 0));
  return `${Math.floor(h)}:${String(Math.floor(m)).padStart(2, "0")}`;
}

/** Digits only, at most `max` of them: what the fields accept as typed. */
export function digitsOnly(text: string, max: number): string {
  return text.replace(/\D/g, "").slice(0, max);
}

/** The text a form parses: the fields' own "h:m" as typed is completed first ("1:" is 1:00). */
export function completedDuration(value: string): string {
  const own = /^(\d*):(\d*)$/.exec(value.trim());
  return own ? durationFromFields({ hours: own[1]!, minutes: own[2]! }) : value;
}

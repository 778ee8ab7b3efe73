/** Whole hours, a colon and two-digit minutes; leftover seconds are dropped. */
export function formatDuration(seconds: number): string {
  const totalMinutes = Math.floor(seconds / 60);
  const hours = Math.floor(totalMinutes / 60);
  const minutes = totalMinutes % 60;
  return `${hours}:${String(minutes).padStart(2, "0")}`;
}

const HOURS_AND_MINUTES = /^(\d*):(\d{1,2})$/;
const DECIMAL_HOURS = /^(\d+(\.\d*)?|\.\d+)$/;

/** Seconds for "5", "5:30", ":45", "5.5" or ".5"; undefined for anything else. */
export function parseDuration(text: string): number | undefined {
  const trimmed = text.trim();
  const clock = HOURS_AND_MINUTES.exec(trimmed);
  if (clock) {
    const hours = clock[1] === "" ? 0 : Number(clock[1]);
    const minutes = Number(clock[2]);
    if (minutes >= 60) return undefined;
    return hours * 3600 + minutes * 60;
  }
  if (DECIMAL_HOURS.test(trimmed)) {
    return Math.round(Number(trimmed) * 60) * 60;
  }
  return undefined;
}

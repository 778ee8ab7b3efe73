import { useEffect, useState } from "react";
import { elapsedSeconds } from "../../lib/time/entryRules";

/**
 * The running timer's elapsed seconds: read from the clock once, then
 * counted up once a second without reading it again. The start instant is
 * read on mount only, so callers key their component on it (RunningClock).
 */
export function useElapsedSeconds(timerStartedAt: string | null | undefined): number {
  const [seconds, setSeconds] = useState(() => elapsedSeconds(timerStartedAt, Date.now()));
  useEffect(() => {
    const id = window.setInterval(() => setSeconds((s) => s + 1), 1000);
    return () => window.clearInterval(id);
  }, []);
  return seconds;
}

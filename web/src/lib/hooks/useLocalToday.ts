// "Today" as the person's clock says it, for views that stay open for days:
// it turns over at local midnight, and again on waking or returning to the
// page, because timers do not run while the machine sleeps.
import { useEffect, useState } from "react";
import { todayLocal } from "../format/dates";

/** Milliseconds from `now` to the next local midnight (at least 1). */
export function msUntilLocalMidnight(now: Date): number {
  const next = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1);
  return Math.max(1, next.getTime() - now.getTime());
}

export function useLocalToday(clock: () => Date = () => new Date()): string {
  const [today, setToday] = useState(() => todayLocal(clock()));

  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const check = () => {
      const now = clock();
      setToday(todayLocal(now));
      clearTimeout(timer);
      timer = setTimeout(check, msUntilLocalMidnight(now));
    };
    const onVisible = () => {
      if (document.visibilityState !== "hidden") check();
    };
    check();
    window.addEventListener("focus", check);
    document.addEventListener("visibilitychange", onVisible);
    return () => {
      clearTimeout(timer);
      window.removeEventListener("focus", check);
      document.removeEventListener("visibilitychange", onVisible);
    };
    // The clock is injected for tests; a new function each render must not re-arm.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  return today;
}

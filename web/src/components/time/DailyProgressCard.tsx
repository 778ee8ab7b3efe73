import { useEffect, useRef, useState } from "react";
import { getDailyProgress } from "../../lib/time/api";
import type { DailyProgress } from "../../lib/time/model";
import { onTimeEntriesChanged } from "../../lib/timeEntriesSignal";
import { TargetBars } from "./TargetBars";
import "./time.css";

/** Today's logged time against the person's targets; reloads whenever entries change. */
export function DailyProgressCard() {
  const [progress, setProgress] = useState<DailyProgress | null | undefined>();
  const latest = useRef(0);

  useEffect(() => {
    const load = () => {
      const request = ++latest.current;
      getDailyProgress().then(
        (loaded) => request === latest.current && setProgress(loaded),
        () => request === latest.current && setProgress((p) => p ?? null),
      );
    };
    load();
    const unsubscribe = onTimeEntriesChanged(load);
    return () => {
      unsubscribe();
      latest.current += 1;
    };
  }, []);

  if (progress === undefined) return null;
  return (
    <section className="daily-progress" aria-label="Today's progress">
      <h2 className="daily-progress__title">Today</h2>
      {progress === null ? (
        <p className="daily-progress__empty">Could not load today&apos;s progress.</p>
      ) : progress.totalTargetSeconds === 0 && progress.billableTargetSeconds === 0 ? (
        <p className="daily-progress__empty">No target for today.</p>
      ) : (
        <TargetBars progress={progress} />
      )}
    </section>
  );
}

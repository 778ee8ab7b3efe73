import { targetBars } from "../../lib/time/progress";
import type { DailyProgress } from "../../lib/time/model";
import "./time.css";

/** Logged against target for total and billable time, all on one scale. */
export function TargetBars({ progress }: { progress: DailyProgress }) {
  return (
    <div className="target-bars">
      {targetBars(progress).map((bar) => (
        <div key={bar.label} className="target-bar" title={bar.description}>
          <div className="target-bar__label" aria-hidden="true">
            {bar.rowText}
          </div>
          <div className="target-bar__track" role="img" aria-label={bar.description}>
            <span className="target-bar__achieved" style={{ width: `${bar.achievedPct}%` }} />
            {bar.overflowPct > 0 && (
              <span
                className="target-bar__overflow"
                data-testid="target-overflow"
                style={{ left: `${bar.overflowStartPct}%`, width: `${bar.overflowPct}%` }}
              />
            )}
            {bar.markerPct !== null && <span className="target-bar__marker" style={{ left: `${bar.markerPct}%` }} />}
          </div>
        </div>
      ))}
    </div>
  );
}

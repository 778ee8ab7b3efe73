// Today's logged time against the targets, drawn as two bars on one scale.
import { formatDuration } from "../format/duration";
import type { DailyProgress } from "./model";

export interface TargetBar {
  label: string;
  /** Percentages of the widest value. */
  achievedPct: number;
  overflowStartPct: number;
  overflowPct: number;
  markerPct: number | null;
  rowText: string;
  description: string;
}

function differenceText(logged: number, target: number): string {
  if (logged === target) return "On target";
  return `${formatDuration(Math.abs(logged - target))} ${logged > target ? "over" : "under"}`;
}

export function targetBars(progress: DailyProgress): TargetBar[] {
  const scale = Math.max(
    1,
    progress.totalLoggedSeconds,
    progress.totalTargetSeconds,
    progress.billableLoggedSeconds,
    progress.billableTargetSeconds,
  );
  const pct = (seconds: number) => (seconds / scale) * 100;
  const bar = (label: string, logged: number, target: number): TargetBar => ({
    label,
    achievedPct: pct(Math.min(logged, target)),
    overflowStartPct: pct(target),
    overflowPct: pct(Math.max(0, logged - target)),
    markerPct: target > 0 ? pct(target) : null,
    rowText: `${label}: ${formatDuration(logged)} of ${formatDuration(target)}`,
    description: `${label} Target: ${formatDuration(target)}. ${formatDuration(logged)} logged, ${differenceText(logged, target)}.`,
  });
  return [
    bar("Total", progress.totalLoggedSeconds, progress.totalTargetSeconds),
    bar("Billable", progress.billableLoggedSeconds, progress.billableTargetSeconds),
  ];
}

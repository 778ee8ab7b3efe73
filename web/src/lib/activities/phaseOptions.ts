// The phases an activity may be limited to, and how its choice reads.
import type { Activity, PhaseOption } from "./model";

export const ANY_PHASE_LABEL = "Any phase";
export const UNKNOWN_PHASE_LABEL = "Selected phase";

export function phaseLabel(id: string, options: readonly PhaseOption[]): string {
  return options.find((o) => o.id === id)?.name ?? UNKNOWN_PHASE_LABEL;
}

/** The names of the chosen phases, for the row once a choice is saved. */
export function phaseNamesFor(ids: readonly string[], options: readonly PhaseOption[]): string[] {
  return ids.map((id) => phaseLabel(id, options));
}

/** An activity's phases as one line of text. */
export function phasesText(activity: Pick<Activity, "phaseIds" | "phaseNames">, options: readonly PhaseOption[]): string {
  if (activity.phaseIds.length === 0) return ANY_PHASE_LABEL;
  const names = activity.phaseNames.length > 0 ? activity.phaseNames : phaseNamesFor(activity.phaseIds, options);
  return names.join(", ");
}

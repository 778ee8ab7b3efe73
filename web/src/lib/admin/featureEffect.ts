import type { FeatureState } from "../api/orgs";

/** What a feature switch amounts to for the organisation, given what it depends on. */
export function effectText(state: FeatureState): string {
  if (state.enabled) return "Enabled";
  if (state.blockedBy.length) return `Requires ${state.blockedBy.join(", ")}`;
  return "Disabled";
}

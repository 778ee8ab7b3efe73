// Rules of the workspace-features card: grouping, the status word of each
// row, the dependency note, and the queue that sends changes one at a time.
import { updateOrgFeatures, type FeatureSettings, type FeatureState } from "../api/orgs";

export interface FeatureRow {
  key: string;
  label: string;
  description: string;
  state: FeatureState;
}

export interface FeatureGroup {
  category: string;
  rows: FeatureRow[];
}

/** Categories in first-seen order; definitions without a state are left out. */
export function groupFeatures(settings: FeatureSettings): FeatureGroup[] {
  const groups = new Map<string, FeatureRow[]>();
  for (const definition of settings.definitions) {
    const state = settings.states[definition.key];
    if (!state) continue;
    const rows = groups.get(definition.category) ?? [];
    rows.push({ key: definition.key, label: definition.label, description: definition.description, state });
    groups.set(definition.category, rows);
  }
  return [...groups].map(([category, rows]) => ({ category, rows }));
}

/** "Requires " and the labels of the blocking features, or nothing when none block. */
export function requiresText(state: FeatureState, settings: FeatureSettings): string | undefined {
  if (state.blockedBy.length === 0) return undefined;
  const labelOf = (key: string) => settings.definitions.find((d) => d.key === key)?.label ?? key;
  return `Requires ${state.blockedBy.map(labelOf).join(", ")}`;
}

export type FeatureStatusWord = "On" | "Waiting for dependency" | "Off";

/** The status beside a row's checkbox; `requested` is a change still in flight. */
export function featureStatusWord(state: FeatureState, requested?: boolean): FeatureStatusWord {
  const blocked = state.blockedBy.length > 0;
  if (requested !== undefined) {
    if (requested && !blocked) return "On";
    if (requested && blocked) return "Waiting for dependency";
    return "Off";
  }
  if (state.enabled) return "On";
  if (state.orgEnabled && blocked) return "Waiting for dependency";
  return "Off";
}

export interface FeatureChangeOutcome {
  key: string;
  value: boolean;
  settings?: FeatureSettings;
  error?: unknown;
}

/**
 * Sends switch changes strictly one after another, each with its own key, in
 * the order they were made; a failed change does not stop the next.
 */
export function createFeatureChangeQueue(
  onSettled: (outcome: FeatureChangeOutcome) => void,
  send: (features: Record<string, boolean>) => Promise<FeatureSettings> = updateOrgFeatures,
) {
  let tail: Promise<void> = Promise.resolve();
  return {
    enqueue(key: string, value: boolean): Promise<void> {
      tail = tail.then(async () => {
        try {
          onSettled({ key, value, settings: await send({ [key]: value }) });
        } catch (error) {
          onSettled({ key, value, error });
        }
      });
      return tail;
    },
  };
}

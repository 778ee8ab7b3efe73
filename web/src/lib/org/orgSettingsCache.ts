// One copy of the organisation settings for the whole client, with one
// shared pending call. Pages that save the settings reset it.
import { getOrgSettings, type OrgSettings } from "../api/orgs";
import { onSessionCleared } from "../session/session";

let cached: OrgSettings | undefined;
let pending: Promise<OrgSettings> | undefined;
let generation = 0;
const listeners = new Set<() => void>();

export function peekOrgSettings(): OrgSettings | undefined {
  return cached;
}

export function loadOrgSettings(): Promise<OrgSettings> {
  if (cached) return Promise.resolve(cached);
  if (pending) return pending;
  const started = generation;
  const call = getOrgSettings()
    .then((settings) => {
      // A call that began before a reset still answers, but does not refill.
      if (started === generation) {
        cached = settings;
        listeners.forEach((listener) => listener());
      }
      return settings;
    })
    .finally(() => {
      if (pending === call) pending = undefined;
    });
  pending = call;
  return call;
}

export function resetOrgSettingsCache(): void {
  generation += 1;
  cached = undefined;
  pending = undefined;
  listeners.forEach((listener) => listener());
}

export function subscribeOrgSettings(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

onSessionCleared(resetOrgSettingsCache);

// The two moments the self-updater remembers across runs: the last successful
// check (so a restart does not check again at once) and the snooze deadline
// (so a snoozed update still installs itself in a later run).
import { readLocal, removeLocal, writeLocal, type KeyValueStore } from "../storage/localStore";

export const UPDATE_STORAGE_KEYS = {
  lastCheck: "ov_companion_update_last_check",
  autoAt: "ov_companion_update_auto_at",
} as const;

export const localUpdateStore: KeyValueStore = { get: readLocal, set: writeLocal, remove: removeLocal };

/** Milliseconds since the epoch, or null when absent or unreadable. */
export function readMoment(store: KeyValueStore, key: string): number | null {
  const raw = store.get(key);
  if (raw === null || raw.trim() === "") return null;
  const value = Number(raw);
  return Number.isFinite(value) ? value : null;
}

export function writeMoment(store: KeyValueStore, key: string, moment: number): void {
  store.set(key, String(Math.round(moment)));
}

// Local storage that never throws: private modes and locked-down web views
// can refuse it, and a preference must never break the page.

export function readLocal(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeLocal(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // Dropped: callers treat storage as best effort.
  }
}

export function removeLocal(key: string): void {
  try {
    window.localStorage.removeItem(key);
  } catch {
    // Dropped, as above.
  }
}

/** Parses a stored JSON value; anything unreadable counts as absent. */
export function readLocalJson(key: string): unknown {
  const raw = readLocal(key);
  if (raw === null) return undefined;
  try {
    return JSON.parse(raw) as unknown;
  } catch {
    return undefined;
  }
}

export interface KeyValueStore {
  get(key: string): string | null;
  set(key: string, value: string): void;
  remove(key: string): void;
}

function localStorageUsable(): boolean {
  try {
    const probe = "ov_probe";
    window.localStorage.setItem(probe, probe);
    window.localStorage.removeItem(probe);
    return true;
  } catch {
    return false;
  }
}

/**
 * Local storage when it works, else a map that lives as long as the page.
 * Used for the desktop preferences, which must keep working for the
 * current run even when the web view refuses storage.
 */
export function createFallbackStore(): KeyValueStore {
  if (localStorageUsable()) {
    return { get: readLocal, set: writeLocal, remove: removeLocal };
  }
  const memory = new Map<string, string>();
  return {
    get: (key) => memory.get(key) ?? null,
    set: (key, value) => void memory.set(key, value),
    remove: (key) => void memory.delete(key),
  };
}

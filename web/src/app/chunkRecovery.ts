// A deployment replaces the hashed page chunks; a page that was open before
// then fails to load its next chunk. One reload per distinct failure per
// five minutes fetches the new entry; a repeat shows the error screen.

const CHUNK_ERROR_PATTERNS = [
  /Failed to fetch dynamically imported module/i,
  /Importing a module script failed/i,
  /error loading dynamically imported module/i,
  /Loading chunk .+ failed/i,
  /ChunkLoadError/i,
  /Unable to preload CSS/i,
];

export const RECOVERY_KEY_PREFIX = "velmora:chunk-load-recovery:";
export const RECOVERY_WINDOW_MS = 300_000;

export function isChunkLoadError(message: string): boolean {
  return CHUNK_ERROR_PATTERNS.some((pattern) => pattern.test(message));
}

/** 32-bit FNV-1a over the UTF-16 code units, unsigned. */
export function fnv1a32(text: string): number {
  let hash = 2166136261;
  for (let i = 0; i < text.length; i += 1) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return hash >>> 0;
}

export function recoveryKey(message: string): string {
  return RECOVERY_KEY_PREFIX + fnv1a32(message).toString(36);
}

export interface RecoveryEnvironment {
  now(): number;
  storage(): Storage;
  reload(): void;
}

const browserEnvironment: RecoveryEnvironment = {
  now: () => Date.now(),
  storage: () => window.sessionStorage,
  reload: () => window.location.reload(),
};

/** Reloads for a chunk-load failure unless one reload for it happened lately. Answers whether it reloaded. */
export function recoverFromChunkError(message: string, env: RecoveryEnvironment = browserEnvironment): boolean {
  if (!isChunkLoadError(message)) return false;
  const key = recoveryKey(message);
  try {
    const storage = env.storage();
    const last = Number(storage.getItem(key));
    const now = env.now();
    if (last > 0 && now - last < RECOVERY_WINDOW_MS) return false;
    storage.setItem(key, String(now));
  } catch {
    return false;
  }
  env.reload();
  return true;
}

export function installChunkLoadRecovery(): void {
  window.addEventListener("vite:preloadError", (event) => {
    const payload = (event as Event & { payload?: unknown }).payload;
    const message = payload instanceof Error ? payload.message : String(payload ?? "");
    if (recoverFromChunkError(message)) event.preventDefault();
  });
}

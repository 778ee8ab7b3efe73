// Desktop preferences live in the web view's storage; the host keeps no copy
// and starts with its defaults, so the client pushes them at every start.
import { hostAutostart, hostQuiet, isDesktopHost } from "../host/bridge";
import { createFallbackStore, type KeyValueStore } from "../storage/localStore";

export const DESKTOP_PREFERENCE_KEYS = {
  idleMinutes: "ov_companion_idle_minutes",
  idleDetection: "ov_companion_idle_detection",
  visibility: "ov_companion_visibility",
  shortcut: "ov_companion_shortcut",
  autostartInitialized: "ov_companion_autostart_initialized",
} as const;

export type VisibilityMode = "taskbar" | "system_tray" | "both";
const VISIBILITY_MODES: readonly VisibilityMode[] = ["taskbar", "system_tray", "both"];

let store: KeyValueStore | undefined;
function prefs(): KeyValueStore {
  store ??= createFallbackStore();
  return store;
}

function readJson(key: string): unknown {
  const raw = prefs().get(key);
  if (raw === null) return undefined;
  try {
    return JSON.parse(raw) as unknown;
  } catch {
    return undefined;
  }
}

function clampMinutes(minutes: number): number {
  return Math.min(60, Math.max(0, Math.round(minutes)));
}

export function readIdleMinutes(): number {
  const stored = readJson(DESKTOP_PREFERENCE_KEYS.idleMinutes);
  if (typeof stored === "number" && Number.isFinite(stored)) return clampMinutes(stored);
  if (readJson(DESKTOP_PREFERENCE_KEYS.idleDetection) === false) return 0;
  return 5;
}

export function storeIdleMinutes(minutes: number): void {
  prefs().set(DESKTOP_PREFERENCE_KEYS.idleMinutes, JSON.stringify(clampMinutes(minutes)));
}

export function readVisibilityMode(): VisibilityMode {
  const stored = readJson(DESKTOP_PREFERENCE_KEYS.visibility);
  return VISIBILITY_MODES.includes(stored as VisibilityMode) ? (stored as VisibilityMode) : "both";
}

export function storeVisibilityMode(mode: VisibilityMode): void {
  prefs().set(DESKTOP_PREFERENCE_KEYS.visibility, JSON.stringify(mode));
}

function platformName(): string {
  const nav = navigator as Navigator & { userAgentData?: { platform?: string } };
  return nav.userAgentData?.platform ?? nav.platform ?? "";
}

export function defaultShortcut(platform: string = platformName()): string {
  return /mac/i.test(platform) ? "Command+Shift+T" : "Ctrl+Shift+T";
}

export function readShortcut(): string {
  const stored = readJson(DESKTOP_PREFERENCE_KEYS.shortcut);
  return typeof stored === "string" && stored.trim() !== "" ? stored : defaultShortcut();
}

export function storeShortcut(accelerator: string): void {
  prefs().set(DESKTOP_PREFERENCE_KEYS.shortcut, JSON.stringify(accelerator));
}

/**
 * Sends the stored choices to the host at start, each call quiet and none
 * waiting for another. Launch at login is switched on by itself only once
 * per installation; after that only the person changes it.
 */
export function pushDesktopPreferences(): void {
  if (!isDesktopHost()) return;
  void hostQuiet("idle_set_threshold", { minutes: readIdleMinutes() });
  void hostQuiet("set_visibility_mode", { mode: readVisibilityMode() });
  void hostQuiet("set_global_shortcut", { shortcut: readShortcut() });
  if (readJson(DESKTOP_PREFERENCE_KEYS.autostartInitialized) !== true) {
    prefs().set(DESKTOP_PREFERENCE_KEYS.autostartInitialized, "true");
    hostAutostart.enable().catch(() => undefined);
  }
}

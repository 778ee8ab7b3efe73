// How each person likes the running-timer clock drawn, kept per user on this
// installation and announced to every open clock when it changes.
import { useEffect, useState } from "react";
import { readLocalJson, writeLocal } from "../storage/localStore";

export const CLOCK_STYLES = [
  { id: "clean", label: "Clean slide", description: "A calm upward tick that stays out of the way." },
  { id: "flap", label: "Split flap", description: "Each changed number folds down like a departure board." },
  { id: "odometer", label: "Odometer reel", description: "Numbers roll upward through a narrow mechanical slot." },
  { id: "dissolve", label: "Soft dissolve", description: "The old value blurs away as the next comes into focus." },
  { id: "digital", label: "Digital pulse", description: "A compact low-light clock with a subtle LED flash." },
  { id: "pop", label: "Elastic pop", description: "A friendly bounce gives each changed digit some energy." },
] as const;
export type ClockStyle = (typeof CLOCK_STYLES)[number]["id"];
export const CLOCK_SIZES = ["small", "medium", "large"] as const;
export type ClockSize = (typeof CLOCK_SIZES)[number];

export interface ClockPreferences {
  style: ClockStyle;
  showSeconds: boolean;
  size: ClockSize;
}

export const DEFAULT_CLOCK_PREFERENCES: ClockPreferences = { style: "clean", showSeconds: true, size: "medium" };
export const CLOCK_PREFERENCES_EVENT = "orvane:clock-preferences";

export function clockPreferencesKey(userId: string | undefined): string {
  return `ov_clock_preferences:${userId || "anonymous"}`;
}

/** Each field on its own: one bad value keeps the others. */
export function normaliseClockPreferences(value: unknown): ClockPreferences {
  const record = value && typeof value === "object" ? (value as Record<string, unknown>) : {};
  const style = CLOCK_STYLES.some((s) => s.id === record.style) ? (record.style as ClockStyle) : DEFAULT_CLOCK_PREFERENCES.style;
  const size = CLOCK_SIZES.includes(record.size as ClockSize) ? (record.size as ClockSize) : DEFAULT_CLOCK_PREFERENCES.size;
  const showSeconds = typeof record.showSeconds === "boolean" ? record.showSeconds : DEFAULT_CLOCK_PREFERENCES.showSeconds;
  return { style, showSeconds, size };
}

export function readClockPreferences(userId: string | undefined): ClockPreferences {
  return normaliseClockPreferences(readLocalJson(clockPreferencesKey(userId)));
}

export function writeClockPreferences(userId: string | undefined, preferences: ClockPreferences): void {
  writeLocal(clockPreferencesKey(userId), JSON.stringify(preferences));
  window.dispatchEvent(
    new CustomEvent(CLOCK_PREFERENCES_EVENT, { detail: { userId: userId || "anonymous", preferences } }),
  );
}

/** Calls back with the current preferences at once and after every change, here or in another window. */
export function subscribeClockPreferences(userId: string | undefined, listener: (p: ClockPreferences) => void): () => void {
  const key = clockPreferencesKey(userId);
  const refresh = () => listener(readClockPreferences(userId));
  const onEvent = (event: Event) => {
    const detail = (event as CustomEvent<{ userId?: string }>).detail;
    if (!detail || detail.userId === (userId || "anonymous")) refresh();
  };
  const onStorage = (event: StorageEvent) => {
    if (event.key === key) refresh();
  };
  window.addEventListener(CLOCK_PREFERENCES_EVENT, onEvent);
  window.addEventListener("storage", onStorage);
  refresh();
  return () => {
    window.removeEventListener(CLOCK_PREFERENCES_EVENT, onEvent);
    window.removeEventListener("storage", onStorage);
  };
}

export function useClockPreferences(userId: string | undefined): ClockPreferences {
  const [preferences, setPreferences] = useState(() => readClockPreferences(userId));
  useEffect(() => subscribeClockPreferences(userId, setPreferences), [userId]);
  return preferences;
}

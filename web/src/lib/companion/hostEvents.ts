// What the companion tells the host about the timer and the favourites, and
// how it reads the host's tray and idle events. Kept free of React so the
// payload rules can be checked directly.
import { joinNames } from "../time/entryRules";
import type { Favourite } from "../time/model";
import { favouriteTrayLabel } from "../time/quickAdd";
import type { Surface } from "../surface";

export const HOST_EVENTS = {
  idleDetected: "idle-detected",
  resumeLatest: "tray-resume-latest",
  toggleTimer: "tray-toggle-timer",
  resumeRecent: "tray-resume-recent",
  stopRequested: "timer-stop-requested",
} as const;

export type CompanionHostEvent = (typeof HOST_EVENTS)[keyof typeof HOST_EVENTS];

/** The events each surface obeys; a browser tab has no host to hear from. */
export function companionEvents(surface: Surface): CompanionHostEvent[] {
  if (surface === "desktop-popover") {
    return [HOST_EVENTS.idleDetected, HOST_EVENTS.resumeLatest, HOST_EVENTS.toggleTimer, HOST_EVENTS.resumeRecent];
  }
  if (surface === "mobile-app") return [HOST_EVENTS.stopRequested];
  return [];
}

export const CURRENT_TIMER_LABEL = "Current timer";

/** The running timer as the tray names it: the names that are known, else a neutral label. */
export function runningTimerLabel(projectName?: string | null, phaseName?: string | null, activityName?: string | null): string {
  return joinNames(projectName, phaseName, activityName) || CURRENT_TIMER_LABEL;
}

/** Idle seconds from the event payload: a number or numeric text; anything else is no idle time. */
export function idleSecondsFromPayload(payload: unknown): number {
  if (typeof payload === "number") return Number.isFinite(payload) && payload > 0 ? payload : 0;
  if (typeof payload === "string" && payload.trim() !== "") {
    const value = Number(payload.trim());
    return Number.isFinite(value) && value > 0 ? value : 0;
  }
  return 0;
}

export interface TrayRecent {
  id: string;
  label: string;
}

/** The tray offers only favourites that can actually be started. */
export function trayRecents(displayed: readonly Favourite[]): TrayRecent[] {
  return displayed.filter((f) => !f.unavailableReason).map((f) => ({ id: f.id, label: favouriteTrayLabel(f) }));
}

/** The favourite a double click on the tray icon resumes. */
export function favouriteToResumeLatest(displayed: readonly Favourite[]): Favourite | undefined {
  return displayed.find((f) => !f.unavailableReason);
}

/** The favourite a tray menu item names; only displayed ones may be started from the tray. */
export function favouriteToResumeRecent<F extends { id: string }>(displayed: readonly F[], payload: unknown): F | undefined {
  if (payload === null || payload === undefined) return undefined;
  const id = String(payload);
  return displayed.find((f) => f.id === id);
}

import { useCallback, useEffect, useRef, useState } from "react";
import { ApiError } from "../../lib/api/errors";
import { onTimeEntriesChanged } from "../../lib/timeEntriesSignal";
import { useOrgSettings } from "../../lib/org/useOrgSettings";
import { getDailyProgress, getGamePrefs } from "../../lib/time/api";
import type { DailyProgress, GamePrefs } from "../../lib/time/model";

export const PROGRESS_RELOAD_MS = 900_000;

export interface PetCompanionState {
  progress: DailyProgress | undefined;
  /** undefined while unknown, null when the person has never chosen. */
  prefs: GamePrefs | null | undefined;
  setPrefs: (prefs: GamePrefs) => void;
  refresh: () => void;
}

/**
 * Loads the day's progress and the game preferences for one widget, and
 * keeps the progress fresh: after every change to time entries, and every
 * 15 minutes while a timer runs and the page is visible.
 */
export function usePetCompanion(active: boolean, timerRunning: boolean): PetCompanionState {
  const { settings } = useOrgSettings();
  const enabled = active && settings !== undefined && settings.gamificationEnabled !== false;
  const [progress, setProgress] = useState<DailyProgress | undefined>();
  const [prefs, setPrefs] = useState<GamePrefs | null | undefined>();
  const latest = useRef(0);
  const lastLoaded = useRef(0);

  const loadProgress = useCallback(() => {
    const request = ++latest.current;
    getDailyProgress().then(
      (loaded) => {
        if (request !== latest.current) return;
        lastLoaded.current = Date.now();
        setProgress(loaded);
      },
      () => {
        // The pet is a nicety: a failed reload keeps what is shown.
      },
    );
  }, []);

  useEffect(() => {
    if (!enabled) return;
    let current = true;
    loadProgress();
    getGamePrefs().then(
      (loaded) => current && setPrefs(loaded),
      (error: unknown) => {
        if (current && error instanceof ApiError && error.status === 404) setPrefs(null);
      },
    );
    const unsubscribe = onTimeEntriesChanged(loadProgress);
    return () => {
      current = false;
      unsubscribe();
      // Answers after the widget is gone are dropped.
      latest.current += 1;
    };
  }, [enabled, loadProgress]);

  useEffect(() => {
    if (!enabled) return;
    let interval: number | undefined;
    const startTicking = () => {
      if (interval === undefined && timerRunning && document.visibilityState !== "hidden") {
        interval = window.setInterval(loadProgress, PROGRESS_RELOAD_MS);
      }
    };
    const stopTicking = () => {
      if (interval !== undefined) window.clearInterval(interval);
      interval = undefined;
    };
    const onVisibility = () => {
      if (document.visibilityState === "hidden") {
        stopTicking();
        return;
      }
      if (Date.now() - lastLoaded.current >= PROGRESS_RELOAD_MS) loadProgress();
      startTicking();
    };
    startTicking();
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      stopTicking();
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, [enabled, timerRunning, loadProgress]);

  return { progress: enabled ? progress : undefined, prefs, setPrefs, refresh: loadProgress };
}

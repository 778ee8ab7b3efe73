// Keeps the desktop companion up to date: checks hourly while mounted, offers
// what it finds, and installs it at once, when the person asks, or when a
// snooze runs out (even one set in an earlier run).
import { useCallback, useEffect, useLayoutEffect, useReducer, useRef, useState } from "react";
import { clientKindFromUserAgent } from "../auth/signInTexts";
import { isDesktopHost } from "../host/bridge";
import type { KeyValueStore } from "../storage/localStore";
import { checkForUpdate, downloadAndInstall, restartApp } from "./updaterApi";
import {
  IDLE_UPDATE_STATE,
  INSTALL_FAILED_TEXT,
  UPDATE_CHECK_INTERVAL_MS,
  UPDATE_SNOOZE_MS,
  actionWhenAvailable,
  countDownload,
  defaultUpdateTarget,
  isCheckDue,
  nextUpdateState,
  type CompanionUpdateEvent,
  type CompanionUpdateState,
  type DownloadCounts,
} from "./updaterState";
import { UPDATE_STORAGE_KEYS, localUpdateStore, readMoment, writeMoment } from "./updaterStorage";

export interface CompanionUpdaterOptions {
  /** Whether to check at all; by default only inside the desktop host on a desktop system. */
  supported?: boolean;
  /** Milliseconds since the epoch. */
  clock?: () => number;
  /** The published target to ask for; null asks for the host's own. */
  target?: string | null;
  storage?: KeyValueStore;
}

export interface CompanionUpdater {
  state: CompanionUpdateState;
  promptOpen: boolean;
  install: () => void;
  snooze: () => void;
  dismiss: () => void;
}

function userAgent(): string {
  return globalThis.navigator?.userAgent ?? "";
}

export function updaterSupportedByDefault(): boolean {
  return isDesktopHost() && clientKindFromUserAgent(userAgent()) === "desktop";
}

export function useCompanionUpdater(options: CompanionUpdaterOptions = {}): CompanionUpdater {
  const supported = options.supported ?? updaterSupportedByDefault();
  const [state, send] = useReducer(nextUpdateState, IDLE_UPDATE_STATE);
  const [promptOpen, setPromptOpen] = useState(false);

  const settings = useRef({ clock: Date.now, storage: localUpdateStore, target: undefined as string | undefined });
  useLayoutEffect(() => {
    settings.current = {
      clock: options.clock ?? Date.now,
      storage: options.storage ?? localUpdateStore,
      target: options.target === undefined ? defaultUpdateTarget(userAgent()) : (options.target ?? undefined),
    };
  });

  const mounted = useRef(false);
  const installing = useRef(false);
  const foundVersion = useRef<string | null>(null);
  const scheduled = useRef<ReturnType<typeof setTimeout> | null>(null);
  const progressAbort = useRef<AbortController | null>(null);

  const dispatch = useCallback((event: CompanionUpdateEvent) => {
    if (mounted.current) send(event);
  }, []);

  const cancelScheduled = useCallback(() => {
    if (scheduled.current !== null) clearTimeout(scheduled.current);
    scheduled.current = null;
  }, []);

  const install = useCallback(async () => {
    // One installation at a time: the host would refuse a second anyway.
    if (installing.current) return;
    installing.current = true;
    cancelScheduled();
    settings.current.storage.remove(UPDATE_STORAGE_KEYS.autoAt);
    dispatch({ type: "install-began", version: foundVersion.current });
    let counts: DownloadCounts = { downloaded: 0, contentLength: 0 };
    try {
      await downloadAndInstall((report) => {
        counts = countDownload(counts, report);
        dispatch({ type: "install-progress", ...counts });
      }, progressAbort.current?.signal);
      // Restarts even if the view has gone meanwhile: the person was told it would.
      await restartApp();
    } catch (failure) {
      console.error("[updater] install failed", failure);
      dispatch({ type: "install-failed", message: INSTALL_FAILED_TEXT });
    } finally {
      installing.current = false;
    }
  }, [cancelScheduled, dispatch]);

  const scheduleInstall = useCallback(
    (delayMs: number) => {
      cancelScheduled();
      scheduled.current = setTimeout(() => {
        scheduled.current = null;
        void install();
      }, delayMs);
    },
    [cancelScheduled, install],
  );

  // The host installs only what its latest check found, so an offer the
  // latest check did not confirm is dropped here too: a scheduled install
  // would fail, and the button and prompt would offer what cannot come. A
  // check that found none means the update was withdrawn, and its snooze
  // goes with it (a later release is offered afresh); a failed check keeps
  // the snooze time, so a later check that finds the update again honours it.
  const dropOffer = useCallback(
    (withdrawn: boolean) => {
      cancelScheduled();
      foundVersion.current = null;
      setPromptOpen(false);
      if (withdrawn) settings.current.storage.remove(UPDATE_STORAGE_KEYS.autoAt);
    },
    [cancelScheduled],
  );

  const offer = useCallback(() => {
    const { clock, storage } = settings.current;
    const action = actionWhenAvailable(readMoment(storage, UPDATE_STORAGE_KEYS.autoAt), clock());
    if (action.kind === "prompt") setPromptOpen(true);
    else if (action.kind === "install-now") void install();
    else if (action.kind === "install-later") scheduleInstall(action.delayMs);
  }, [install, scheduleInstall]);

  useEffect(() => {
    mounted.current = true;
    progressAbort.current = new AbortController();
    return () => {
      mounted.current = false;
      progressAbort.current?.abort();
      cancelScheduled();
    };
  }, [cancelScheduled]);

  useEffect(() => {
    if (!supported) return;
    let active = true;
    let checking = false;

    const check = async () => {
      // A check during an installation would offer again what is being installed.
      if (checking || installing.current) return;
      checking = true;
      dispatch({ type: "check-started" });
      try {
        const update = await checkForUpdate(settings.current.target);
        if (!active || installing.current) return;
        writeMoment(settings.current.storage, UPDATE_STORAGE_KEYS.lastCheck, settings.current.clock());
        if (update) {
          foundVersion.current = update.version;
          dispatch({ type: "check-found", version: update.version });
          offer();
        } else {
          dropOffer(true);
          dispatch({ type: "check-none" });
        }
      } catch (failure) {
        if (!active) return;
        console.debug("[updater] check failed", failure);
        if (!installing.current) dropOffer(false);
        dispatch({ type: "check-failed" });
      } finally {
        checking = false;
      }
    };

    const { storage, clock } = settings.current;
    if (isCheckDue(readMoment(storage, UPDATE_STORAGE_KEYS.lastCheck), clock())) void check();
    const hourly = setInterval(() => void check(), UPDATE_CHECK_INTERVAL_MS);
    return () => {
      active = false;
      clearInterval(hourly);
    };
  }, [supported, dispatch, offer, dropOffer]);

  const snooze = useCallback(() => {
    const { clock, storage } = settings.current;
    writeMoment(storage, UPDATE_STORAGE_KEYS.autoAt, clock() + UPDATE_SNOOZE_MS);
    setPromptOpen(false);
    scheduleInstall(UPDATE_SNOOZE_MS);
  }, [scheduleInstall]);

  const dismiss = useCallback(() => {
    setPromptOpen(false);
    // Closing the prompt mid-download only hides it: the installation goes
    // on, and the footer keeps showing its progress.
    if (!installing.current) dispatch({ type: "dismissed" });
  }, [dispatch]);

  return { state, promptOpen, install: () => void install(), snooze, dismiss };
}

// Keeps the host's timer mirror and tray menu in step with the companion view
// and carries out the host's tray and idle events. Only the popover's page
// drives the tray: the hidden main window loads the same view and must not
// put its own, possibly older, favourites and timer there. Events act on the
// latest view state through a reference, so a tray click between two renders
// sees the current timer and favourites rather than those of the render that
// subscribed. The view subscribes once it has loaded: the host holds the
// tray's events until then, so a choice made while the popover starts is
// carried out with the favourites it was made from.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { hostQuiet, hostWindow, listenHost } from "../host/bridge";
import type { Surface } from "../surface";
import type { Favourite } from "../time/model";
import { readIdleMinutes } from "../desktop/preferences";
import {
  HOST_EVENTS,
  companionEvents,
  favouriteToResumeLatest,
  favouriteToResumeRecent,
  idleSecondsFromPayload,
  trayRecents,
} from "./hostEvents";

/** Which timer runs: the tray counts from its start, so a new one is a new mirror. */
export interface MirroredTimer {
  id: string;
  startedAt: string | null;
}

export interface CompanionHostState {
  /** False until the first load: an empty view must not clear the tray's mirror. */
  loaded: boolean;
  running: MirroredTimer | null;
  /** The running timer's label, or null when none runs. */
  label: string | null;
  displayed: readonly Favourite[];
}

export interface CompanionHostActions {
  stopTimer: () => void;
  startFavourite: (favourite: Favourite) => void;
  setIdleSeconds: (seconds: number) => void;
}

export function useCompanionHost(surface: Surface, state: CompanionHostState, actions: CompanionHostActions): void {
  const latest = useRef({ state, actions });
  useLayoutEffect(() => {
    latest.current = { state, actions };
  });
  const desktop = surface === "desktop-popover";
  const owner = useTrayOwner(desktop);

  const { loaded, running, label, displayed } = state;
  const recording = running !== null;
  const timerKey = running ? JSON.stringify([running.id, running.startedAt]) : null;
  const mirroredKey = useRef<string | null>(null);
  useEffect(() => {
    if (!owner || !loaded) return;
    // The host keeps the start of a mirror that goes on recording, so a
    // timer that replaced another one (a discard of idle time restarts the
    // same work under the same label) is mirrored as a stop and a start.
    // Both calls leave in this order and the host runs them in order.
    const replaced = timerKey !== null && mirroredKey.current !== null && mirroredKey.current !== timerKey;
    mirroredKey.current = timerKey;
    if (replaced) void hostQuiet("timer_set_recording", { recording: false, label: null });
    void hostQuiet("timer_set_recording", { recording, label: recording ? label : null });
  }, [owner, loaded, recording, label, timerKey]);

  const recents = trayRecents(displayed);
  const recentsKey = JSON.stringify(recents);
  useEffect(() => {
    if (!owner || !loaded) return;
    void hostQuiet("timer_set_recents", { items: JSON.parse(recentsKey) as unknown });
  }, [owner, loaded, recentsKey]);

  useEffect(() => {
    // The mobile shell's stop requests need a drain of its native queue
    // (useStopRequests); only the desktop's events are heard here.
    if (!desktop || !loaded) return;
    const events = companionEvents(surface);
    let wanted = true;
    const releases: (() => void)[] = [];
    const handle = (event: string, payload: unknown) => {
      const { state: now, actions: act } = latest.current;
      switch (event) {
        case HOST_EVENTS.idleDetected:
          if (readIdleMinutes() === 0) return;
          act.setIdleSeconds(idleSecondsFromPayload(payload));
          return;
        case HOST_EVENTS.toggleTimer:
          if (now.running) act.stopTimer();
          return;
        case HOST_EVENTS.resumeLatest: {
          const favourite = favouriteToResumeLatest(now.displayed);
          if (favourite) act.startFavourite(favourite);
          return;
        }
        case HOST_EVENTS.resumeRecent: {
          const favourite = favouriteToResumeRecent(now.displayed, payload);
          if (favourite && !favourite.unavailableReason) act.startFavourite(favourite);
          return;
        }
        default:
          return;
      }
    };
    for (const event of events) {
      listenHost(event, (message) => handle(event, message.payload), () => wanted)
        .then((release) => {
          if (wanted) releases.push(release);
          else release();
        })
        .catch(() => undefined);
    }
    return () => {
      wanted = false;
      releases.splice(0).forEach((release) => release());
    };
  }, [desktop, surface, loaded]);
}

/**
 * Whether this page's window owns the tray: true in the popover, false in
 * the main window, null while asking. A host that cannot say which window
 * this is has only the one page that talks to the tray.
 */
function useTrayOwner(desktop: boolean): boolean | null {
  const [owner, setOwner] = useState<boolean | null>(null);
  useEffect(() => {
    if (!desktop) return;
    let current = true;
    hostWindow
      .label()
      .then((label) => typeof label === "string" ? label === "popover" : true)
      .catch(() => true)
      .then((isOwner) => current && setOwner(isOwner));
    return () => {
      current = false;
    };
  }, [desktop]);
  return desktop ? owner : false;
}

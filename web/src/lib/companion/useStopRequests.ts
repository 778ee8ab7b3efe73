// On the mobile shell, a "Stop" pressed in the timer notification reaches the
// view as a pending native event. Drains run one after another; a timer that
// runs is stopped once however many requests piled up, and requests that
// arrive before the first load wait for it.
import { useEffect, useLayoutEffect, useRef } from "react";
import { hostInvoke, listenHost } from "../host/bridge";
import { HOST_EVENTS } from "./hostEvents";
import { holdsStopRequest } from "./stopRequests";

export function useStopRequests(enabled: boolean, loaded: boolean, recording: boolean, stop: () => Promise<boolean>): void {
  const latest = useRef({ loaded, recording, stop });
  useLayoutEffect(() => {
    latest.current = { loaded, recording, stop };
  });
  const pending = useRef(0);
  const stopping = useRef(false);
  const drains = useRef<Promise<void>>(Promise.resolve());

  const settle = useRef(() => {
    const now = latest.current;
    if (pending.current === 0 || !now.loaded || stopping.current) return;
    if (!now.recording) {
      pending.current = 0;
      return;
    }
    stopping.current = true;
    void now.stop().then((stopped) => {
      stopping.current = false;
      if (stopped) pending.current = 0;
    });
  });

  useEffect(() => {
    if (!enabled) return;
    let wanted = true;
    let release: (() => void) | undefined;
    const drain = (byEvent: boolean) => {
      drains.current = drains.current.then(async () => {
        let asked: boolean;
        try {
          asked = holdsStopRequest(await hostInvoke("take_pending_native_events"));
        } catch {
          // The event itself is a request even when the queue cannot be read.
          asked = byEvent;
        }
        if (!asked || !wanted) return;
        pending.current += 1;
        settle.current();
      });
    };
    drain(false);
    listenHost(HOST_EVENTS.stopRequested, () => drain(true), () => wanted)
      .then((unlisten) => {
        if (wanted) release = unlisten;
        else unlisten();
      })
      .catch(() => undefined);
    return () => {
      wanted = false;
      release?.();
    };
  }, [enabled]);

  useEffect(() => {
    if (enabled) settle.current();
  }, [enabled, loaded, recording]);
}

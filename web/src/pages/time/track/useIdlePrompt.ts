// The idle prompt belongs to the timer that was running when the person went
// idle. Once that timer is stopped or replaced (from the tray, another window
// or a favourite), the question no longer applies: answering it would cut
// time from an entry the idleness never touched.
import { useCallback, useLayoutEffect, useRef, useState } from "react";

interface PendingIdle {
  entryId: string;
  seconds: number;
}

export interface IdlePrompt {
  /** The idle seconds awaiting a decision about the running timer, or null. */
  idleSeconds: number | null;
  /** Records idle time for the timer that runs now; ignored when none runs. */
  offer: (seconds: number) => void;
  dismiss: () => void;
}

export function useIdlePrompt(runningId: string | undefined): IdlePrompt {
  const [pending, setPending] = useState<PendingIdle | null>(null);
  const running = useRef(runningId);
  useLayoutEffect(() => {
    running.current = runningId;
  });

  // Dropped as soon as its timer is gone, so it cannot come back later.
  if (pending && pending.entryId !== runningId) setPending(null);

  const offer = useCallback((seconds: number) => {
    const entryId = running.current;
    setPending(entryId !== undefined && seconds > 0 ? { entryId, seconds } : null);
  }, []);
  const dismiss = useCallback(() => setPending(null), []);

  return { idleSeconds: pending && pending.entryId === runningId ? pending.seconds : null, offer, dismiss };
}

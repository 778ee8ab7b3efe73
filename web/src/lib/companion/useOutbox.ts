// Drains the outbox when the companion starts and each time the browser comes
// back online, and keeps what the footer and the issues banner show.
import { useCallback, useEffect, useRef, useState } from "react";
import { readOutboxQueue, rejectedMessages, replayOutbox, sendOutboxOperation, syncStatus, syncStatusText, type OutboxSender, type ReplayOutcome } from "./outbox";

export interface OutboxView {
  status: ReturnType<typeof syncStatus>;
  text: string;
  issues: string[];
  dismissIssues: () => void;
}

export function useOutbox(send: OutboxSender = sendOutboxOperation): OutboxView {
  const [outcomes, setOutcomes] = useState<ReplayOutcome[]>([]);
  const [online, setOnline] = useState(() => navigator.onLine !== false);
  const [queued, setQueued] = useState(() => readOutboxQueue().length);
  const [syncing, setSyncing] = useState(false);
  const running = useRef(false);
  const mounted = useRef(true);

  const replay = useCallback(async () => {
    // One replay at a time: a second would send the same head operation twice.
    if (running.current || readOutboxQueue().length === 0) return;
    running.current = true;
    setSyncing(true);
    try {
      const result = await replayOutbox(send);
      if (mounted.current) setOutcomes(result);
    } finally {
      running.current = false;
      if (mounted.current) {
        setSyncing(false);
        setQueued(readOutboxQueue().length);
      }
    }
  }, [send]);

  useEffect(() => {
    mounted.current = true;
    void replay();
    const onOnline = () => {
      setOnline(true);
      void replay();
    };
    const onOffline = () => setOnline(false);
    window.addEventListener("online", onOnline);
    window.addEventListener("offline", onOffline);
    return () => {
      mounted.current = false;
      window.removeEventListener("online", onOnline);
      window.removeEventListener("offline", onOffline);
    };
  }, [replay]);

  const facts = { outcomes, online, queued, syncing };
  return {
    status: syncStatus(facts),
    text: syncStatusText(facts),
    issues: rejectedMessages(outcomes),
    dismissIssues: () => setOutcomes([]),
  };
}

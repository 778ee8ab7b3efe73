// Offers to drop the time the person was away while a timer ran.
import { useEffect, useRef } from "react";

/** Minutes and seconds, each at least two digits; minutes run past 59. */
export function idleAmountText(idleSeconds: number): string {
  const whole = Math.max(0, Math.floor(idleSeconds));
  const minutes = Math.floor(whole / 60);
  const seconds = whole % 60;
  return `${String(minutes).padStart(2, "0")}:${String(seconds).padStart(2, "0")}`;
}

interface Props {
  idleSeconds: number;
  discarding: boolean;
  onKeep: () => void;
  onDiscard: () => void;
}

export function IdlePrompt({ idleSeconds, discarding, onKeep, onDiscard }: Props) {
  const keep = useRef<HTMLButtonElement>(null);
  // A new idle amount is a new question: bring the answer under the hand again.
  useEffect(() => {
    keep.current?.focus();
    keep.current?.scrollIntoView?.({ block: "nearest" });
  }, [idleSeconds]);
  return (
    <div className="banner banner-warning companion-idle" role="alert">
      <p className="banner__message">
        You’ve been idle for {idleAmountText(idleSeconds)}. Keep this time, or discard it?
      </p>
      <div className="companion-idle__actions">
        <button ref={keep} type="button" className="button button--secondary" onClick={onKeep} disabled={discarding}>
          Keep
        </button>
        <button type="button" className="button button--danger" onClick={onDiscard} disabled={discarding}>
          {discarding ? "Discarding…" : "Discard idle time"}
        </button>
      </div>
    </div>
  );
}

// One write at a time in the companion: the busy flag disables the form,
// the favourite starts and the stop button until the write and the reload
// after it are done. A reference guards as well, because host events can
// start a write before the render that disables the buttons.
import { useCallback, useRef, useState } from "react";
import { writeErrorText } from "../../../lib/time/entryRules";

export const TIMER_ACTION_FALLBACK = "Something went wrong. Please try again.";

export interface CompanionWrites {
  busy: boolean;
  /** The last failed write's text, for the view's banner. */
  error: string | null;
  dismissError: () => void;
  /** Runs a write; a failure shows in the banner. True when it succeeded. */
  act: (action: () => Promise<unknown>, fallback?: string) => Promise<boolean>;
  /**
   * Runs a write for a form, which shows its own failure: answers null on
   * success, the failure text, or undefined when another write was running.
   */
  submit: (action: () => Promise<unknown>, fallback: string) => Promise<string | null | undefined>;
}

export function useCompanionWrites(reload: () => Promise<void>, afterWrite?: () => void): CompanionWrites {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const busyRef = useRef(false);

  const submit = useCallback(
    async (action: () => Promise<unknown>, fallback: string): Promise<string | null | undefined> => {
      if (busyRef.current) return undefined;
      busyRef.current = true;
      setBusy(true);
      setError(null);
      try {
        await action();
        await reload().catch(() => {});
        afterWrite?.();
        return null;
      } catch (e) {
        return writeErrorText(e, fallback);
      } finally {
        busyRef.current = false;
        setBusy(false);
      }
    },
    [reload, afterWrite],
  );

  const act = useCallback(
    async (action: () => Promise<unknown>, fallback = TIMER_ACTION_FALLBACK): Promise<boolean> => {
      const failure = await submit(action, fallback);
      if (failure) setError(failure);
      return failure === null;
    },
    [submit],
  );

  return { busy, error, dismissError: () => setError(null), act, submit };
}

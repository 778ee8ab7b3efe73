import { useCallback, useEffect, useRef } from "react";

/**
 * Moves focus to a registered element once it can take it: after the render
 * that brings it back (an editor closed) or enables it again (a change that
 * disabled it finished). A wish whose element is gone is dropped.
 */
export function useFocusLater() {
  const elements = useRef(new Map<string, HTMLElement>());
  const pending = useRef<string | undefined>(undefined);

  useEffect(() => {
    const key = pending.current;
    if (!key) return;
    const element = elements.current.get(key);
    if (!element) pending.current = undefined;
    else if (!element.matches(":disabled")) {
      element.focus();
      pending.current = undefined;
    }
  });

  const register = useCallback(
    (key: string) => (element: HTMLElement | null) => {
      if (element) elements.current.set(key, element);
      else elements.current.delete(key);
    },
    [],
  );
  const focusLater = useCallback((key: string) => {
    pending.current = key;
  }, []);
  const focusNow = useCallback((key: string) => elements.current.get(key)?.focus(), []);
  return { register, focusLater, focusNow };
}

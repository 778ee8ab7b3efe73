import { useEffect, useLayoutEffect, useRef } from "react";
import { chipForKey, type QuickAddChip } from "../../lib/time/quickAdd";

/** Keys 1–9 fire the chip with that number while enabled, except while typing. */
export function useQuickAddShortcuts(chips: readonly QuickAddChip[], enabled: boolean, onChip: (chip: QuickAddChip) => void): void {
  const latest = useRef({ chips, onChip });
  useLayoutEffect(() => {
    latest.current = { chips, onChip };
  });

  useEffect(() => {
    if (!enabled) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented) return;
      const chip = chipForKey(latest.current.chips, event, event.target);
      if (!chip) return;
      event.preventDefault();
      latest.current.onChip(chip);
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [enabled]);
}

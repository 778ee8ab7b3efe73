import { useSyncExternalStore } from "react";

export const NARROW_WIDTH = 860;
const QUERY = `(max-width: ${NARROW_WIDTH}px)`;

function subscribe(listener: () => void): () => void {
  const media = window.matchMedia?.(QUERY);
  if (!media) {
    window.addEventListener("resize", listener);
    return () => window.removeEventListener("resize", listener);
  }
  media.addEventListener("change", listener);
  return () => media.removeEventListener("change", listener);
}

function snapshot(): boolean {
  return window.matchMedia ? window.matchMedia(QUERY).matches : window.innerWidth <= NARROW_WIDTH;
}

/** True while the window is at most 860 px wide. */
export function useNarrowWindow(): boolean {
  return useSyncExternalStore(subscribe, snapshot);
}

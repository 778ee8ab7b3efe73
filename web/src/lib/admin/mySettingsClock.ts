// The timer-display preview on the personal settings page: every clock in
// the gallery shows one shared time, started just before a roll-over of the
// unit being previewed so that the next ticks show that transition.

export const PREVIEW_SPEEDS = [
  { id: "seconds", label: "Seconds", start: 1 * 3600 + 27 * 60 + 56, step: 1 },
  { id: "minutes", label: "Minutes", start: 1 * 3600 + 57 * 60 + 58, step: 60 },
  { id: "hours", label: "Hours", start: 22 * 3600 + 59 * 60 + 58, step: 3600 },
] as const;
export type PreviewSpeed = (typeof PREVIEW_SPEEDS)[number];

/** The index of the card whose left edge is nearest the gallery's visible left edge. */
export function nearestCardIndex(cardLefts: readonly number[], scrollLeft: number): number {
  let best = 0;
  cardLefts.forEach((left, index) => {
    if (Math.abs(left - scrollLeft) < Math.abs(cardLefts[best]! - scrollLeft)) best = index;
  });
  return best;
}

// Phase order rules shared by the catalog page and the project's phases card.

export interface Ordered {
  id: string;
  name: string;
  sortOrder: number;
}

/** By `sortOrder`, then name, as every screen lists phases. */
export function sortPhases<T extends Ordered>(phases: readonly T[]): T[] {
  return [...phases].sort((a, b) => a.sortOrder - b.sortOrder || a.name.localeCompare(b.name));
}

/** Numbers the list 0, 1, 2 … in its present order. */
export function renumber<T extends Ordered>(phases: readonly T[]): T[] {
  return phases.map((phase, index) => (phase.sortOrder === index ? phase : { ...phase, sortOrder: index }));
}

/**
 * Takes the item at `from` out and inserts it at `to`, the dropped-on
 * item's index: the third of four dropped on the first gives 3, 1, 2, 4.
 * Indexes outside the list leave it as it is.
 */
export function moveItem<T>(items: readonly T[], from: number, to: number): T[] {
  if (from === to || from < 0 || to < 0 || from >= items.length || to >= items.length) return [...items];
  const next = [...items];
  const [moved] = next.splice(from, 1);
  next.splice(to, 0, moved as T);
  return next;
}

/** Swaps the item with its neighbour above (-1) or below (+1), renumbered; unchanged at the ends. */
export function swapWithNeighbour<T extends Ordered>(phases: readonly T[], id: string, direction: -1 | 1): T[] {
  const index = phases.findIndex((phase) => phase.id === id);
  const other = index + direction;
  if (index < 0 || other < 0 || other >= phases.length) return [...phases];
  const next = [...phases];
  [next[index], next[other]] = [next[other] as T, next[index] as T];
  return renumber(next);
}

export type ReorderMoment = "picked" | "moved" | "dropped" | "cancelled";

const MOMENT_START: Record<ReorderMoment, string> = {
  picked: "Picked up ",
  moved: "Moved ",
  dropped: "Dropped ",
  cancelled: "Reordering cancelled. ",
};

/** What a screen reader hears while a phase is being reordered; positions count from 1. */
export function reorderAnnouncement(moment: ReorderMoment, name: string, position: number, count: number): string {
  return `${MOMENT_START[moment]}${name}. Position ${position} of ${count}.`;
}

export const REORDER_INSTRUCTIONS =
  "To reorder a phase, press Space. Use the arrow keys to move it, then press Space to drop or Escape to cancel.";

export function reorderHandleLabel(name: string, position: number, count: number): string {
  return `Reorder ${name}, position ${position} of ${count}`;
}

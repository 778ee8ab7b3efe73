// The entry form's project picker, without React: which projects it offers
// in which order, what a typed text leaves, and how the arrow keys move the
// highlight. An index of -1 means nothing is highlighted.

export interface Named {
  id: string;
  name: string;
}

/** The projects of the displayed favourites first, in their order, then the rest by name. */
export function orderProjects<P extends Named>(projects: readonly P[], favouriteProjectIds: readonly string[]): P[] {
  const byId = new Map(projects.map((p) => [p.id, p]));
  const first: P[] = [];
  for (const id of favouriteProjectIds) {
    const project = byId.get(id);
    if (project && !first.includes(project)) first.push(project);
  }
  const rest = projects.filter((p) => !first.includes(p)).sort((a, b) => a.name.localeCompare(b.name));
  return [...first, ...rest];
}

/** Case-insensitive substring match on the trimmed text; an empty text keeps everything. */
export function filterProjects<P extends Named>(ordered: readonly P[], text: string): P[] {
  const wanted = text.trim().toLowerCase();
  if (wanted === "") return [...ordered];
  return ordered.filter((p) => p.name.toLowerCase().includes(wanted));
}

export type HighlightMove = "next" | "previous";

/** Arrow keys wrap around: down from the last is the first, up from the first (or from none) the last. */
export function moveHighlight(current: number, count: number, move: HighlightMove): number {
  if (count <= 0) return -1;
  if (move === "next") return current < 0 || current >= count - 1 ? 0 : current + 1;
  return current <= 0 || current > count - 1 ? count - 1 : current - 1;
}

/** When typing shrinks the list past the highlight, the highlight lands on the last option. */
export function highlightWithin(current: number, count: number): number {
  if (count <= 0) return -1;
  return current >= count ? count - 1 : current;
}

// Ranking of command-palette items against the typed query.

export type PaletteSection = "Navigate" | "Actions" | "Projects" | "Tasks";
export const PALETTE_SECTIONS: readonly PaletteSection[] = ["Navigate", "Actions", "Projects", "Tasks"];

export interface RankedItem {
  section: PaletteSection;
  label: string;
  searchText?: string;
}

/** Score of a text against a lower-cased, trimmed query; undefined drops the item. */
export function scoreText(text: string, query: string): number | undefined {
  const haystack = text.toLowerCase();
  if (haystack === query) return 100;
  if (haystack.startsWith(query)) return 80;
  const at = haystack.indexOf(query);
  if (at >= 0) return 60 - Math.min(at, 50);
  let from = 0;
  for (const ch of query) {
    const found = haystack.indexOf(ch, from);
    if (found < 0) return undefined;
    from = found + 1;
  }
  return 20;
}

/** Items in section order; within a section by score (stable) when a query is typed. */
export function rankItems<T extends RankedItem>(items: readonly T[], rawQuery: string): T[] {
  const query = rawQuery.trim().toLowerCase();
  const result: T[] = [];
  for (const section of PALETTE_SECTIONS) {
    const inSection = items.filter((item) => item.section === section);
    if (!query) {
      result.push(...inSection);
      continue;
    }
    const scored = inSection
      .map((item, index) => ({ item, index, score: scoreText(item.searchText ?? item.label, query) }))
      .filter((entry): entry is { item: T; index: number; score: number } => entry.score !== undefined)
      .sort((a, b) => b.score - a.score || a.index - b.index);
    result.push(...scored.map((entry) => entry.item));
  }
  return result;
}

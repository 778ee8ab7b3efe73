// Search and focus over the week grid. Pure: takes the built blocks and
// answers the blocks to show and which groups and rows matched by name.
import type { PhaseGroup, ProjectBlock } from "./weekGrid";

/** A whole project, or one phase group of it (by group key). */
export interface WeekFocus {
  projectId: string;
  groupKey?: string;
}

export interface WeekSearchResult {
  blocks: ProjectBlock[];
  /** Group keys and row keys matched by name, for the "All …" offers. */
  matchedGroups: ReadonlySet<string>;
  matchedRows: ReadonlySet<string>;
}

const sumDays = (groups: readonly { dayTotals: number[] }[]) =>
  groups.reduce((acc, g) => acc.map((v, i) => v + (g.dayTotals[i] ?? 0)), [0, 0, 0, 0, 0, 0, 0]);

function withGroups(block: ProjectBlock, groups: PhaseGroup[]): ProjectBlock {
  const dayTotals = sumDays(groups);
  return { ...block, groups, dayTotals, total: dayTotals.reduce((a, b) => a + b, 0) };
}

function withRows(group: PhaseGroup, rows: PhaseGroup["rows"]): PhaseGroup {
  const dayTotals = rows.reduce((acc, r) => acc.map((v, i) => v + (r.worked[i] ?? 0)), [0, 0, 0, 0, 0, 0, 0]);
  return { ...group, rows, dayTotals, total: dayTotals.reduce((a, b) => a + b, 0) };
}

/**
 * A focus shows its project or phase group whole. Otherwise a project whose
 * name matches is kept whole, else its phase groups whose name matches, else
 * its activity rows whose name matches; totals follow what is kept.
 */
export function searchWeekGrid(blocks: readonly ProjectBlock[], query: string, focus?: WeekFocus): WeekSearchResult {
  const matchedGroups = new Set<string>();
  const matchedRows = new Set<string>();
  if (focus) {
    const block = blocks.find((b) => b.project.id === focus.projectId);
    if (!block) return { blocks: [], matchedGroups, matchedRows };
    if (!focus.groupKey) return { blocks: [block], matchedGroups, matchedRows };
    const group = block.groups.find((g) => g.key === focus.groupKey);
    return { blocks: group ? [withGroups(block, [group])] : [], matchedGroups, matchedRows };
  }
  const needle = query.trim().toLowerCase();
  if (!needle) return { blocks: [...blocks], matchedGroups, matchedRows };
  const hit = (name: string) => name.toLowerCase().includes(needle);
  const shown: ProjectBlock[] = [];
  for (const block of blocks) {
    if (hit(block.project.name)) {
      shown.push(block);
      continue;
    }
    const groups: PhaseGroup[] = [];
    for (const group of block.groups) {
      if (block.showPhases && hit(group.name)) {
        matchedGroups.add(group.key);
        groups.push(group);
        continue;
      }
      const rows = group.rows.filter((row) => hit(row.name));
      if (rows.length === 0) continue;
      rows.forEach((row) => matchedRows.add(row.key));
      groups.push(withRows(group, rows));
    }
    if (groups.length > 0) shown.push(withGroups(block, groups));
  }
  return { blocks: shown, matchedGroups, matchedRows };
}

/** The "Showing: …" line of a focus. */
export function focusDescription(blocks: readonly ProjectBlock[], focus: WeekFocus): string | undefined {
  const block = blocks.find((b) => b.project.id === focus.projectId);
  if (!block) return undefined;
  if (!focus.groupKey) return `${block.project.name} (${block.showPhases ? "all phases" : "all activities"})`;
  const group = block.groups.find((g) => g.key === focus.groupKey);
  return group ? `${block.project.name} › ${group.name} (all activities)` : undefined;
}

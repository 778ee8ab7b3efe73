// What typing a new total into a week cell does to the entries behind it.

export type CellOperation =
  | { kind: "create"; seconds: number }
  | { kind: "update"; id: string; seconds: number }
  | { kind: "delete"; id: string };

/**
 * Operations that take the stopped entries of one row and day from their
 * current total to `target` seconds: a first entry is created when there is
 * none, growth goes to the first entry, shrinking takes from the last entry
 * backwards, deleting entries that are used up.
 */
export function planCellChange(entries: readonly { id: string; hoursSeconds: number }[], target: number): CellOperation[] {
  const current = entries.reduce((sum, e) => sum + e.hoursSeconds, 0);
  if (target === current) return [];
  if (entries.length === 0) return target > 0 ? [{ kind: "create", seconds: target }] : [];
  if (target > current) {
    const first = entries[0]!;
    return [{ kind: "update", id: first.id, seconds: first.hoursSeconds + (target - current) }];
  }
  const operations: CellOperation[] = [];
  let toTake = current - target;
  for (let i = entries.length - 1; i >= 0 && toTake > 0; i -= 1) {
    const entry = entries[i]!;
    if (entry.hoursSeconds <= toTake) {
      operations.push({ kind: "delete", id: entry.id });
      toTake -= entry.hoursSeconds;
    } else {
      operations.push({ kind: "update", id: entry.id, seconds: entry.hoursSeconds - toTake });
      toTake = 0;
    }
  }
  return operations;
}

/** Seconds as decimal hours: two decimals with one trailing zero dropped (1.5, 2.0, 1.25, 0.0). */
export function decimalHours(seconds: number): string {
  const text = (seconds / 3600).toFixed(2);
  return text.endsWith("0") ? text.slice(0, -1) : text;
}

// Catalog phases as pickers offer them: two phases whose names differ only
// in letter case are one choice (the first kept); accents still tell names
// apart.
const sameIgnoringCase = new Intl.Collator("en", { sensitivity: "accent", usage: "search" });

export function distinctPhaseOptions<T extends { name: string }>(phases: readonly T[]): T[] {
  const kept: T[] = [];
  for (const phase of phases) {
    const name = phase.name.trim();
    if (!kept.some((k) => sameIgnoringCase.compare(k.name.trim(), name) === 0)) kept.push(phase);
  }
  return kept;
}

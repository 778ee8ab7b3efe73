// Similar-name suggestions while a new activity is named, so people reuse
// "Client meeting" instead of creating "Meeting client" next to it.

export interface SuggestionCandidate {
  name: string;
  archived: boolean;
}

export const MIN_QUERY_LENGTH = 3;
export const MIN_SCORE = 0.62;
export const MAX_SUGGESTIONS = 5;
const PREFIX_SCORE = 0.94;
const MIN_PREFIX_WORD_LENGTH = 3;

const codePoints = (text: string): string[] => Array.from(text);

/** Accents, case and punctuation left out: "Café – Design!" reads "cafe design". */
export function normaliseName(name: string): string {
  return name
    .normalize("NFKD")
    .replace(/\p{M}/gu, "")
    .toLowerCase()
    .replace(/[^\p{L}\p{N}]+/gu, " ")
    .trim();
}

/** Unit-cost edit distance over code points. */
export function editDistance(a: string, b: string): number {
  const left = codePoints(a);
  const right = codePoints(b);
  let previous = Array.from({ length: right.length + 1 }, (_, j) => j);
  for (let i = 1; i <= left.length; i++) {
    const current = [i];
    for (let j = 1; j <= right.length; j++) {
      const substitution = previous[j - 1] + (left[i - 1] === right[j - 1] ? 0 : 1);
      current.push(Math.min(previous[j] + 1, current[j - 1] + 1, substitution));
    }
    previous = current;
  }
  return previous[right.length];
}

function wordsMatch(query: string, candidate: string): boolean {
  if (query === candidate) return true;
  const long = codePoints(query).length >= MIN_PREFIX_WORD_LENGTH && codePoints(candidate).length >= MIN_PREFIX_WORD_LENGTH;
  return long && (candidate.startsWith(query) || query.startsWith(candidate));
}

/** How well the words of the query find words of the candidate, each candidate word used once. */
export function wordScore(query: string, candidate: string): number {
  const queryWords = query.split(" ");
  const candidateWords = candidate.split(" ");
  const used = new Set<number>();
  let matches = 0;
  for (const word of queryWords) {
    const index = candidateWords.findIndex((other, i) => !used.has(i) && wordsMatch(word, other));
    if (index >= 0) {
      used.add(index);
      matches++;
    }
  }
  if (matches === 0) return 0;
  return (0.75 * matches) / queryWords.length + (0.25 * matches) / candidateWords.length;
}

/** Similarity of two normalised names, from 0 to 1. */
export function similarity(query: string, candidate: string): number {
  if (query === candidate) return 1;
  if (query.startsWith(candidate) || candidate.startsWith(query)) return PREFIX_SCORE;
  const longer = Math.max(codePoints(query).length, codePoints(candidate).length);
  return Math.max(1 - editDistance(query, candidate) / longer, wordScore(query, candidate));
}

const byName = new Intl.Collator(undefined, { sensitivity: "base", numeric: true });

/** The existing activities most like the typed name, best first. */
export function similarActivities(typed: string, candidates: readonly SuggestionCandidate[]): SuggestionCandidate[] {
  const query = normaliseName(typed);
  if (codePoints(query).length < MIN_QUERY_LENGTH) return [];
  const scored = candidates
    .map((candidate) => ({ candidate, key: normaliseName(candidate.name) }))
    .filter(({ key }) => key !== "")
    .map((entry) => ({ ...entry, score: similarity(query, entry.key) }))
    .filter(({ score }) => score >= MIN_SCORE)
    .sort(
      (a, b) =>
        b.score - a.score ||
        Number(a.candidate.archived) - Number(b.candidate.archived) ||
        byName.compare(a.candidate.name, b.candidate.name),
    );
  const listed = new Set<string>();
  const shown: SuggestionCandidate[] = [];
  for (const { candidate, key } of scored) {
    if (listed.has(key)) continue;
    listed.add(key);
    shown.push(candidate);
    if (shown.length === MAX_SUGGESTIONS) break;
  }
  return shown;
}

/** The names as listed after "Similar existing activities:". */
export function suggestionText(suggestions: readonly SuggestionCandidate[]): string {
  return suggestions.map((s) => (s.archived ? `${s.name} (archived)` : s.name)).join(", ");
}

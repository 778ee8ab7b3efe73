import { editDistance, normaliseName, similarActivities, similarity, suggestionText, wordScore, type SuggestionCandidate } from "./suggestions";

const active = (name: string): SuggestionCandidate => ({ name, archived: false });
const archived = (name: string): SuggestionCandidate => ({ name, archived: true });

const DEMO = [active("Design"), active("Development"), active("Client meeting"), active("Project management"), active("Administration"), active("Annual leave")];

describe("name normalisation", () => {
  test.each([
    ["Client meeting", "client meeting"],
    ["  Café – Design!! ", "cafe design"],
    ["Réunion/client", "reunion client"],
    ["ＵＸ Review", "ux review"],
    ["Q3 (planning)", "q3 planning"],
    ["---", ""],
  ])("%j reads %j", (name, expected) => {
    expect(normaliseName(name)).toBe(expected);
  });
});

describe("scores", () => {
  test.each([
    ["design", "design", 1],
    ["client meet", "client meeting", 0.94],
    ["client meeting", "client meet", 0.94],
    ["desing", "design", 1 - 2 / 6],
    ["meeting client", "client meeting", 1],
    ["client mtg", "client meeting", 1 - 4 / 14],
  ])("%j against %j scores %f", (query, candidate, expected) => {
    expect(similarity(query, candidate)).toBeCloseTo(expected, 10);
  });

  test("edit distance counts code points, not UTF-16 units", () => {
    expect(editDistance("a😀b", "ab")).toBe(1);
    expect(editDistance("kitten", "sitting")).toBe(3);
  });

  test.each([
    // Each candidate word is used once: the second "review" finds nothing.
    ["review review", "design review", 0.75 * (1 / 2) + 0.25 * (1 / 2)],
    // Prefixes count only when both words have three characters.
    ["de", "design", 0],
    ["des", "design review", 0.75 + 0.25 / 2],
    ["designer", "design", 1],
    ["ux", "ux review", 0.75 + 0.25 / 2],
  ])("word score of %j against %j is %f", (query, candidate, expected) => {
    expect(wordScore(query, candidate)).toBeCloseTo(expected, 10);
  });
});

describe("similar activities", () => {
  test.each([
    ["Desing", ["Design"]],
    ["meeting client", ["Client meeting"]],
    ["Client meet", ["Client meeting"]],
    ["Client mtg", ["Client meeting"]],
    ["UX", []],
    ["Design", ["Design"]],
    ["Zebra crossing", []],
  ])("typing %j suggests %j", (typed, expected) => {
    expect(similarActivities(typed, DEMO).map((s) => s.name)).toEqual(expected);
  });

  test("fewer than three characters after normalisation suggest nothing, even an exact name", () => {
    expect(similarActivities("UX!!", [active("UX")])).toEqual([]);
    expect(similarActivities("éé", [active("ee")])).toEqual([]);
  });

  test("best first, active before archived at equal scores, then by name; one per normalised name; at most five", () => {
    const candidates = [
      archived("Review"),
      active("Reviews"),
      active("review!"),
      active("Review"),
      active("Design review"),
      archived("Code review"),
      active("Code review"),
      active("Peer review"),
      active("Reviewing"),
      active("Preview"),
      active("---"),
    ];
    const shown = similarActivities("review", candidates);
    expect(shown).toEqual([active("Review"), active("Reviewing"), active("Reviews"), active("Code review"), active("Design review")]);
  });

  test("an archived match is listed once, marked as archived", () => {
    const shown = similarActivities("Desing", [archived("Design"), active("Development")]);
    expect(suggestionText(shown)).toBe("Design (archived)");
    expect(suggestionText([active("Design"), archived("Client meeting")])).toBe("Design, Client meeting (archived)");
  });
});

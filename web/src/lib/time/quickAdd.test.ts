import type { Favourite, RecentEntry } from "./model";
import {
  buildQuickAddChips,
  chipForKey,
  compactDuration,
  displayedFavourites,
  DISPLAYED_FAVOURITES_KEY,
  effectiveDisplayedIds,
  favouriteDescription,
  favouriteDisplayName,
  favouriteTrayLabel,
  readDisplayedIds,
  readRecentsCache,
  RECENTS_CACHE_KEY,
  toggleDisplayedId,
  withNewFavouriteFirst,
  writeDisplayedIds,
  writeRecentsCache,
} from "./quickAdd";

function favourite(id: string, overrides: Partial<Favourite> = {}): Favourite {
  return {
    id,
    projectId: `p-${id}`,
    projectName: `Project ${id}`,
    phaseId: null,
    phaseName: null,
    taskId: `t-${id}`,
    taskName: `Task ${id}`,
    billable: true,
    defaultDurationSeconds: null,
    notes: null,
    label: "",
    sortOrder: 0,
    unavailableReason: null,
    ...overrides,
  };
}

function recent(projectId: string, taskId: string, phaseId: string | null = null): RecentEntry {
  return { projectId, projectName: projectId, phaseId, phaseName: phaseId, taskId, taskName: taskId, billable: false };
}

describe("quick-add chips", () => {
  it("puts startable favourites first by their order, drops recents that repeat a favourite, and numbers the first nine", () => {
    const favourites = [
      favourite("b", { sortOrder: 2 }),
      favourite("a", { sortOrder: 1, phaseId: "ph", phaseName: "Design" }),
      favourite("gone", { sortOrder: 0, unavailableReason: "Project archived" }),
    ];
    const recents = [recent("p-a", "t-a", "ph"), recent("p-a", "t-a"), ...Array.from({ length: 9 }, (_, i) => recent(`r${i}`, "t"))];
    const chips = buildQuickAddChips(favourites, recents);

    expect(chips.map((c) => c.key).slice(0, 3)).toEqual(["favourite:a", "favourite:b", "recent:p-a||t-a"]);
    expect(chips).toHaveLength(12);
    expect(chips.map((c) => c.ordinal)).toEqual([1, 2, 3, 4, 5, 6, 7, 8, 9, null, null, null]);
    expect(chips.some((c) => c.favouriteId === "gone")).toBe(false);
    expect(chips[2]).toMatchObject({ source: "recent", defaultDurationSeconds: null, notes: null, unavailableReason: null });
  });

  describe("shortcuts", () => {
    const chips = buildQuickAddChips([favourite("a"), favourite("b", { sortOrder: 1 })], []);
    const key = (k: string, mods: Partial<{ metaKey: boolean; ctrlKey: boolean; altKey: boolean }> = {}) => ({
      key: k,
      metaKey: false,
      ctrlKey: false,
      altKey: false,
      ...mods,
    });
    const div = document.createElement("div");

    it.each([
      ["2 fires chip 2", key("2"), div, "favourite:b"],
      ["3 has no chip", key("3"), div, undefined],
      ["0 is no shortcut", key("0"), div, undefined],
      ["Control+1 is left alone", key("1", { ctrlKey: true }), div, undefined],
      ["Meta+1 is left alone", key("1", { metaKey: true }), div, undefined],
      ["Alt+1 is left alone", key("1", { altKey: true }), div, undefined],
      ["typing in an input", key("1"), document.createElement("input"), undefined],
      ["typing in a text area", key("1"), document.createElement("textarea"), undefined],
      ["a select", key("1"), document.createElement("select"), undefined],
    ])("%s", (_name, event, target, expected) => {
      expect(chipForKey(chips, event, target)?.key).toBe(expected);
    });

    it("respects contenteditable unless it is false", () => {
      const editable = document.createElement("div");
      editable.setAttribute("contenteditable", "");
      expect(chipForKey(chips, key("1"), editable)).toBeUndefined();
      editable.setAttribute("contenteditable", "false");
      expect(chipForKey(chips, key("1"), editable)?.key).toBe("favourite:a");
    });
  });
});

describe("displayed favourites", () => {
  const list = [favourite("a"), favourite("b"), favourite("c"), favourite("d")];
  beforeEach(() => localStorage.clear());

  it("shows the first three when nothing is stored, else the stored ones in the list's order", () => {
    expect(displayedFavourites(list, undefined).map((f) => f.id)).toEqual(["a", "b", "c"]);
    expect(displayedFavourites(list, ["c", "a"]).map((f) => f.id)).toEqual(["a", "c"]);
    expect(displayedFavourites(list, ["deleted"])).toEqual([]);
  });

  it("reads only lists of texts, at most three, and treats anything else as absent", () => {
    localStorage.setItem(DISPLAYED_FAVOURITES_KEY, JSON.stringify(["a", 7, "b", "c", "d"]));
    expect(readDisplayedIds()).toEqual(["a", "b", "c"]);
    localStorage.setItem(DISPLAYED_FAVOURITES_KEY, JSON.stringify({ ids: ["a"] }));
    expect(readDisplayedIds()).toBeUndefined();
    localStorage.setItem(DISPLAYED_FAVOURITES_KEY, "not json");
    expect(readDisplayedIds()).toBeUndefined();
  });

  it("manages the effective ids: ticking adds at the end, at most three, de-duplicated; new favourites go first", () => {
    expect(effectiveDisplayedIds(list, undefined)).toEqual(["a", "b", "c"]);
    expect(effectiveDisplayedIds(list, ["deleted", "d"])).toEqual(["d"]);
    expect(toggleDisplayedId(["a", "b"], "d", true)).toEqual(["a", "b", "d"]);
    expect(toggleDisplayedId(["a", "b", "c"], "d", true)).toEqual(["a", "b", "c"]);
    expect(toggleDisplayedId(["a", "b"], "a", false)).toEqual(["b"]);
    expect(writeDisplayedIds(withNewFavouriteFirst(["a", "b", "c"], "n"))).toEqual(["n", "a", "b"]);
    expect(readDisplayedIds()).toEqual(["n", "a", "b"]);
  });
});

describe("recents cache", () => {
  beforeEach(() => localStorage.clear());
  it("round-trips the last list and reads an unreadable value as empty", () => {
    expect(readRecentsCache()).toEqual([]);
    writeRecentsCache([recent("p", "t")]);
    expect(readRecentsCache()).toEqual([recent("p", "t")]);
    localStorage.setItem(RECENTS_CACHE_KEY, JSON.stringify([{ projectId: 1 }]));
    expect(readRecentsCache()).toEqual([]);
  });
});

describe("favourite texts", () => {
  it.each([
    [0, "0m"],
    [59, "0m"],
    [1800, "30m"],
    [3600, "1h"],
    [5400, "1h 30m"],
  ])("compact duration of %i s is %s", (seconds, text) => {
    expect(compactDuration(seconds)).toBe(text);
  });

  const review = favourite("r", {
    projectName: "Website",
    phaseName: "Design",
    taskName: "Review",
    defaultDurationSeconds: 5400,
    notes: "  weekly  ",
    label: " Design review ",
  });

  it("describes a favourite by its names, default time and notes, and labels it for the tray", () => {
    expect(favouriteDescription(review)).toBe("Website · Design · Review — Time: 1h 30m — Notes: weekly");
    expect(favouriteTrayLabel(review)).toBe("Design review — Website · Design · Review — Time: 1h 30m — Notes: weekly");
    const plain = favourite("p", { projectName: "Internal", taskName: "Admin", label: "Internal · Admin", notes: "   " });
    expect(favouriteTrayLabel(plain)).toBe("Internal · Admin");
  });

  it("names a favourite by its label, else its names, else Favourite", () => {
    expect(favouriteDisplayName(review)).toBe("Design review");
    expect(favouriteDisplayName(favourite("x", { projectName: "P", taskName: "T" }))).toBe("P · T");
    expect(favouriteDisplayName(favourite("x", { projectName: "", taskName: "" }))).toBe("Favourite");
  });
});

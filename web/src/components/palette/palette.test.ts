import { paletteItems } from "./paletteItems";
import { rankItems, scoreText } from "./paletteRanking";

const everything = () => true;

describe("palette ranking", () => {
  test.each([
    ["projects", "projects", 100],
    ["Projects", "pro", 80],
    ["Approvals", "pro", 58],
    ["Week", "wk", 20],
    ["Day", "xyz", undefined],
  ])("%s against %s scores %s", (text, query, score) => {
    expect(scoreText(text, query)).toBe(score);
  });

  test("sections keep their order, items within a section go by score, ties keep their order", () => {
    const items = paletteItems({
      role: "admin",
      enabled: everything,
      timerRunning: false,
      projects: [
        { id: "p1", name: "Improve search", code: null },
        { id: "p2", name: "Prototype", code: "PRO-1" },
      ],
      tasks: [{ id: "t1", name: "Programming" }],
      clients: [],
    });
    const ranked = rankItems(items, "  PRO ").map((item) => `${item.section}:${item.label}`);
    expect(ranked).toEqual([
      "Navigate:Projects",
      "Navigate:Approvals",
      "Projects:Prototype",
      "Projects:Improve search",
      "Tasks:Programming",
    ]);
  });

  test("a blank query keeps every item in its section order", () => {
    const items = paletteItems({ role: "member", enabled: everything, timerRunning: true, projects: [], tasks: [], clients: [] });
    expect(rankItems(items, " ").map((item) => item.label)).toEqual([
      "Day",
      "Week",
      "Projects",
      "Activities settings",
      "My settings",
      "Expenses",
      "Reports",
      "Stop running timer",
      "Enter time",
    ]);
  });
});

describe("palette items", () => {
  test("project sublabels join the client (only with clients on) and the code", () => {
    const source = {
      role: "manager" as const,
      timerRunning: false,
      projects: [{ id: "p1", name: "Site", code: "S-1", clientId: "c1" }],
      tasks: [],
      clients: [{ id: "c1", name: "Acme" }],
    };
    const on = paletteItems({ ...source, enabled: everything }).find((item) => item.id === "project:p1");
    expect(on).toMatchObject({ sublabel: "Acme · S-1", searchText: "Site S-1 Acme" });
    const off = paletteItems({ ...source, enabled: (key) => key !== "clients" }).find((item) => item.id === "project:p1");
    expect(off?.sublabel).toBe("S-1");
    expect(paletteItems({ ...source, enabled: (key) => key !== "clients" }).some((item) => item.label === "Clients")).toBe(false);
  });
});

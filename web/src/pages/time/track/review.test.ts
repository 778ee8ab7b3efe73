import { loggedSeconds, mergeById, reviewLabel, reviewSpan } from "./review";

describe("review range", () => {
  it.each([
    ["day", "2026-12-16", { from: "2026-12-16", to: "2026-12-16" }],
    ["week from a Wednesday", "2026-12-16", { from: "2026-12-14", to: "2026-12-20" }],
    ["week from a Sunday", "2026-12-20", { from: "2026-12-14", to: "2026-12-20" }],
  ])("%s", (name, anchor, span) => {
    expect(reviewSpan(name === "day" ? "day" : "week", anchor)).toEqual(span);
  });

  it.each([
    ["day", "2026-12-16", "Today · Wed, 16 Dec"],
    ["day", "2026-12-15", "Tue, 15 Dec"],
    ["week", "2026-12-16", "This week · 14–20 Dec"],
    ["week", "2026-12-01", "30 Nov–6 Dec"],
  ] as const)("%s of %s reads %s", (range, anchor, label) => {
    expect(reviewLabel(range, anchor, "2026-12-16")).toBe(label);
  });

  it("lets today's copy of an entry win and keeps today's extra entries", () => {
    const merged = mergeById([{ id: "a", v: 1 }, { id: "b", v: 1 }], [{ id: "b", v: 2 }, { id: "c", v: 2 }]);
    expect(merged).toEqual([{ id: "a", v: 1 }, { id: "b", v: 2 }, { id: "c", v: 2 }]);
  });

  it("adds stopped, counted time only", () => {
    expect(
      loggedSeconds([
        { isRunning: false, hoursSeconds: 600 },
        { isRunning: false, hoursSeconds: 300, productive: false },
        { isRunning: true, hoursSeconds: 900 },
      ]),
    ).toBe(600);
  });
});

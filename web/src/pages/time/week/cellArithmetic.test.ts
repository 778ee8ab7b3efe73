import { decimalHours, planCellChange } from "./cellArithmetic";

const h = (hours: number) => Math.round(hours * 3600);

describe("planCellChange", () => {
  test.each([
    ["an empty cell creates one entry", [], h(1.5), [{ kind: "create", seconds: h(1.5) }]],
    ["an empty cell typed 0 does nothing", [], 0, []],
    ["the same total does nothing", [{ id: "a", hoursSeconds: h(1) }], h(1), []],
    ["growing adds to the first entry only", [{ id: "a", hoursSeconds: h(1) }, { id: "b", hoursSeconds: 0 }], h(2.25), [{ kind: "update", id: "a", seconds: h(2.25) }]],
    [
      "shrinking deletes the last entries that are used up, then reduces",
      [{ id: "a", hoursSeconds: h(2) }, { id: "b", hoursSeconds: h(1) }],
      h(1.5),
      [{ kind: "delete", id: "b" }, { kind: "update", id: "a", seconds: h(1.5) }],
    ],
    [
      "zero deletes every entry",
      [{ id: "a", hoursSeconds: h(1) }, { id: "b", hoursSeconds: h(0.5) }],
      0,
      [{ kind: "delete", id: "b" }, { kind: "delete", id: "a" }],
    ],
    ["shrinking within the last entry only reduces it", [{ id: "a", hoursSeconds: h(1) }, { id: "b", hoursSeconds: h(2) }], h(2.5), [{ kind: "update", id: "b", seconds: h(1.5) }]],
  ])("%s", (_, entries, target, expected) => {
    expect(planCellChange(entries, target)).toEqual(expected);
  });
});

test.each([
  [h(1.5), "1.5"],
  [h(2), "2.0"],
  [h(1.25), "1.25"],
  [0, "0.0"],
  [h(8), "8.0"],
])("%i seconds show as %s hours", (seconds, text) => {
  expect(decimalHours(seconds)).toBe(text);
});

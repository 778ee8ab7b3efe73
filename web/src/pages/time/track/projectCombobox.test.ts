import { filterProjects, highlightWithin, moveHighlight, orderProjects } from "./projectCombobox";

const projects = [
  { id: "z", name: "Zephyr" },
  { id: "a", name: "Apollo" },
  { id: "m", name: "Mercury rebrand" },
  { id: "b", name: "Beacon" },
];

describe("project order", () => {
  it.each([
    ["by name without favourites", [], ["Apollo", "Beacon", "Mercury rebrand", "Zephyr"]],
    ["favourites' projects first, in their order, once each", ["z", "m", "z"], ["Zephyr", "Mercury rebrand", "Apollo", "Beacon"]],
    ["a favourite's project that is not offered is skipped", ["gone", "b"], ["Beacon", "Apollo", "Mercury rebrand", "Zephyr"]],
  ])("%s", (_, favouriteIds, names) => {
    expect(orderProjects(projects, favouriteIds).map((p) => p.name)).toEqual(names);
  });
});

describe("project filter", () => {
  it.each([
    ["", ["Zephyr", "Apollo", "Mercury rebrand", "Beacon"]],
    ["  ", ["Zephyr", "Apollo", "Mercury rebrand", "Beacon"]],
    [" REB ", ["Mercury rebrand"]],
    ["o", ["Apollo", "Beacon"]],
    ["nothing", []],
  ])("%j keeps %j, in the given order", (text, names) => {
    expect(filterProjects(projects, text).map((p) => p.name)).toEqual(names);
  });
});

describe("highlight movement", () => {
  it.each([
    ["down from none", -1, 3, "next", 0],
    ["down", 0, 3, "next", 1],
    ["down from the last wraps to the first", 2, 3, "next", 0],
    ["up from none goes to the last", -1, 3, "previous", 2],
    ["up from the first wraps to the last", 0, 3, "previous", 2],
    ["up", 2, 3, "previous", 1],
    ["no options, no highlight (down)", -1, 0, "next", -1],
    ["no options, no highlight (up)", 1, 0, "previous", -1],
    ["a single option", 0, 1, "next", 0],
  ] as const)("%s", (_, current, count, move, expected) => {
    expect(moveHighlight(current, count, move)).toBe(expected);
  });

  it.each([
    [4, 2, 1],
    [1, 2, 1],
    [-1, 2, -1],
    [0, 0, -1],
  ])("highlight %i in a list of %i becomes %i", (current, count, expected) => {
    expect(highlightWithin(current, count)).toBe(expected);
  });
});

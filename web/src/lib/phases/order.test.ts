import { describe, expect, it } from "vitest";
import { moveItem, renumber, reorderAnnouncement, sortPhases, swapWithNeighbour } from "./order";

const phase = (id: string, sortOrder: number, name = id) => ({ id, name, sortOrder });

describe("moveItem", () => {
  it.each([
    ["the third of four dropped on the first", 2, 0, [3, 1, 2, 4]],
    ["the first of four dropped on the last", 0, 3, [2, 3, 4, 1]],
    ["the second dropped on the third", 1, 2, [1, 3, 2, 4]],
    ["the last dropped on the second", 3, 1, [1, 4, 2, 3]],
    ["a phase dropped on itself", 2, 2, [1, 2, 3, 4]],
    ["a target outside the list", 1, 7, [1, 2, 3, 4]],
  ])("%s", (_case, from, to, expected) => {
    const items = [1, 2, 3, 4];
    expect(moveItem(items, from, to)).toEqual(expected);
    expect(items).toEqual([1, 2, 3, 4]);
  });
});

describe("swapWithNeighbour", () => {
  const list = [phase("a", 3), phase("b", 7), phase("c", 9)];
  it.each([
    ["b up", "b", -1, ["b", "a", "c"]],
    ["b down", "b", 1, ["a", "c", "b"]],
    ["the first up stays", "a", -1, ["a", "b", "c"]],
    ["the last down stays", "c", 1, ["a", "b", "c"]],
  ] as const)("%s, renumbered from 0", (_case, id, direction, expected) => {
    const next = swapWithNeighbour(list, id, direction);
    expect(next.map((p) => p.id)).toEqual(expected);
    if (expected.join() !== "a,b,c") expect(next.map((p) => p.sortOrder)).toEqual([0, 1, 2]);
  });
});

it("sorts by sortOrder, then name, and renumbers without gaps", () => {
  const sorted = sortPhases([phase("x", 2, "Launch"), phase("y", 0, "Discovery"), phase("z", 2, "Build")]);
  expect(sorted.map((p) => p.name)).toEqual(["Discovery", "Build", "Launch"]);
  expect(renumber(sorted).map((p) => p.sortOrder)).toEqual([0, 1, 2]);
});

it.each([
  ["picked", "Picked up Build. Position 2 of 4."],
  ["moved", "Moved Build. Position 2 of 4."],
  ["dropped", "Dropped Build. Position 2 of 4."],
  ["cancelled", "Reordering cancelled. Build. Position 2 of 4."],
] as const)("announces %s", (moment, text) => {
  expect(reorderAnnouncement(moment, "Build", 2, 4)).toBe(text);
});

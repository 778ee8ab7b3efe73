import {
  applyFilters,
  DEFAULT_FILTERS,
  filtersDifferFromDefaults,
  nextSort,
  sortProjects,
  type ListedProject,
  type SortOrder,
} from "./projectListing";
import type { Project } from "./project";
import { testProject } from "./testProject";

function listed(id: string, name: string, clientName: string | null = null, extra: Partial<Project> = {}): ListedProject {
  return { project: testProject({ id, name, clientId: clientName ? `c-${clientName}` : null, ...extra }), clientName };
}

const website = listed("p1", "Website redesign", "Acme", { code: "WEB-01" });
const brand = listed("p2", "Brand refresh", "Globex", { type: "fixed" });
const internal = listed("p3", "Internal tools", null, { type: "non_billable" });
const all = [website, brand, internal];

test.each([
  ["web red", ["p1"]],
  ["ACME web", ["p1"]],
  ["  acme   WEB  ", ["p1"]],
  ["web-01", ["p1"]],
  ["re", ["p1", "p2"]],
  ["globex design", []],
  ["", ["p1", "p2", "p3"]],
  ["tools acme", []],
])("search %j finds %j (every word in name, code or client)", (search, ids) => {
  expect(applyFilters(all, { ...DEFAULT_FILTERS, search }).map((i) => i.project.id)).toEqual(ids);
});

test.each([
  [{ clientId: "c-Globex" }, ["p2"]],
  [{ type: "non_billable" as const }, ["p3"]],
  [{ type: "fixed" as const, search: "web" }, []],
  [{ clientId: "c-Acme", type: "tm" as const, search: "red" }, ["p1"]],
])("filters %j leave %j", (filters, ids) => {
  expect(applyFilters(all, { ...DEFAULT_FILTERS, ...filters }).map((i) => i.project.id)).toEqual(ids);
});

test.each([
  [{}, false],
  [{ search: "x" }, true],
  [{ clientId: "c1" }, true],
  [{ type: "fixed" as const }, true],
  [{ status: "archived" as const }, true],
  [{ status: "active" as const }, false],
])("filters %j differ from the defaults: %s", (filters, differ) => {
  expect(filtersDifferFromDefaults({ ...DEFAULT_FILTERS, ...filters })).toBe(differ);
});

const names = (items: ListedProject[]) => items.map((i) => `${i.project.name}#${i.project.id}`);

test.each<[string, ListedProject[], SortOrder, string[]]>([
  [
    "digits compare as numbers",
    [listed("a", "Alpha 10"), listed("b", "Alpha 2"), listed("c", "alpha 1")],
    { column: "name", direction: "ascending" },
    ["alpha 1#c", "Alpha 2#b", "Alpha 10#a"],
  ],
  [
    "case and accents do not count; equal names fall back to the id",
    [listed("z", "École"), listed("y", "ecole"), listed("x", "Ecole"), listed("w", "Delta")],
    { column: "name", direction: "ascending" },
    ["Delta#w", "Ecole#x", "ecole#y", "École#z"],
  ],
  [
    "descending turns the column round but ties still read by name ascending",
    [listed("1", "Beta", "Acme"), listed("2", "Alpha", "Acme"), listed("3", "Gamma", "Zeta")],
    { column: "client", direction: "descending" },
    ["Gamma#3", "Alpha#2", "Beta#1"],
  ],
  [
    "status sorts by the words active and archived",
    [listed("1", "Old", null, { archivedAt: "2026-01-01T00:00:00Z" }), listed("2", "New")],
    { column: "status", direction: "ascending" },
    ["New#2", "Old#1"],
  ],
  [
    "type sorts by its label",
    [listed("1", "A", null, { type: "tm" }), listed("2", "B", null, { type: "fixed" }), listed("3", "C", null, { type: "non_billable" })],
    { column: "type", direction: "ascending" },
    ["B#2", "C#3", "A#1"],
  ],
  [
    "rate source sorts by its label",
    [listed("1", "A", null, { billBy: "project" }), listed("2", "B", null, { billBy: "tasks" }), listed("3", "C", null, { billBy: "none" })],
    { column: "billBy", direction: "ascending" },
    ["B#2", "C#3", "A#1"],
  ],
])("%s", (_case, items, order, expected) => {
  expect(names(sortProjects(items, order))).toEqual(expected);
});

test("a new column sorts ascending and the same column toggles", () => {
  const byName: SortOrder = { column: "name", direction: "ascending" };
  expect(nextSort(byName, "name")).toEqual({ column: "name", direction: "descending" });
  expect(nextSort(nextSort(byName, "name"), "name")).toEqual(byName);
  expect(nextSort({ column: "name", direction: "descending" }, "client")).toEqual({ column: "client", direction: "ascending" });
});

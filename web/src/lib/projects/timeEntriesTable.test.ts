import { distinctOptions, filterEntries, nextSort, pageOf, sortEntries, workItemLabel, type TableEntry } from "./timeEntriesTable";

function entry(id: string, overrides: Partial<TableEntry> = {}): TableEntry {
  return { id, spentDate: "2026-03-02", userId: "u1", userName: "Bea", phaseId: null, phaseName: null, taskId: "t1", taskName: "Design", workItemName: null, workItemWbsPath: null, seconds: 3600, invoiceId: null, notes: null, ...overrides };
}

const entries = [
  entry("a", { notes: "Kick-off call", invoiceId: "i1" }),
  entry("b", { userId: "u2", userName: "Cal", phaseId: "ph1", phaseName: "Build", workItemName: "Login page", workItemWbsPath: ["Web", "Login page"] }),
  entry("c", { taskId: "t2", taskName: "Review", spentDate: "2026-03-04" }),
];

test.each([
  ["invoiced", { invoiceState: "invoiced" as const }, { phases: true, workItems: true }, ["a"]],
  ["uninvoiced", { invoiceState: "uninvoiced" as const }, { phases: true, workItems: true }, ["b", "c"]],
  ["member", { invoiceState: "all" as const, userId: "u2" }, { phases: true, workItems: true }, ["b"]],
  ["activity", { invoiceState: "all" as const, taskId: "t2" }, { phases: true, workItems: true }, ["c"]],
  ["phase", { invoiceState: "all" as const, phaseId: "ph1" }, { phases: true, workItems: true }, ["b"]],
  ["phase ignored without phases", { invoiceState: "all" as const, phaseId: "ph1" }, { phases: false, workItems: true }, ["a", "b", "c"]],
  ["search in notes, any case", { invoiceState: "all" as const, search: " KICK " }, { phases: true, workItems: true }, ["a"]],
  ["search in phase names", { invoiceState: "all" as const, search: "build" }, { phases: true, workItems: false }, ["b"]],
  ["search skips phase names without phases", { invoiceState: "all" as const, search: "build" }, { phases: false, workItems: false }, []],
  ["search in work item paths with sheet tracking", { invoiceState: "all" as const, search: "web" }, { phases: false, workItems: true }, ["b"]],
  ["search skips work items without sheet tracking", { invoiceState: "all" as const, search: "login" }, { phases: false, workItems: false }, []],
])("filtering by %s", (_, filters, scope, ids) => {
  expect(filterEntries(entries, filters, scope).map((e) => e.id)).toEqual(ids);
});

test.each([
  [{ key: "date", direction: "desc" }, "date", { key: "date", direction: "asc" }],
  [{ key: "date", direction: "desc" }, "hours", { key: "hours", direction: "desc" }],
  [{ key: "date", direction: "desc" }, "member", { key: "member", direction: "asc" }],
  [{ key: "member", direction: "asc" }, "member", { key: "member", direction: "desc" }],
] as const)("from %j clicking %s sorts %j", (current, key, expected) => {
  expect(nextSort(current, key)).toEqual(expected);
});

test("sorting orders dates, numbers in names and ties by id", () => {
  const rows = [entry("z", { userName: "Alpha 10" }), entry("y", { userName: "alpha 2" }), entry("x", { userName: "Alpha 10" })];
  expect(sortEntries(rows, { key: "member", direction: "asc" }).map((e) => e.id)).toEqual(["y", "x", "z"]);
  expect(sortEntries(entries, { key: "date", direction: "desc" }).map((e) => e.id)).toEqual(["c", "a", "b"]);
});

test.each([
  [0, 1, 25, { page: 1, pages: 1, first: 0, last: 0 }],
  [60, 1, 25, { page: 1, pages: 3, first: 1, last: 25 }],
  [60, 3, 25, { page: 3, pages: 3, first: 51, last: 60 }],
  [60, 9, 25, { page: 3, pages: 3, first: 51, last: 60 }],
])("%i rows, page %i of size %i", (count, page, size, expected) => {
  const slice = pageOf(Array.from({ length: count }, (_, i) => i), page, size);
  expect(slice).toMatchObject(expected);
  expect(slice.rows).toHaveLength(expected.last - expected.first + (expected.last ? 1 : 0));
});

test("pickers list distinct values by name, unnamed ones labelled", () => {
  const rows = [entry("a", { phaseId: "p2", phaseName: "" }), entry("b", { phaseId: "p1", phaseName: "Build" }), entry("c", { phaseId: "p1", phaseName: "Build" })];
  expect(distinctOptions(rows, (e) => ({ id: e.phaseId, name: e.phaseName }), "Unnamed phase")).toEqual([
    { id: "p1", name: "Build" },
    { id: "p2", name: "Unnamed phase" },
  ]);
});

test("work items show their path, else their name, else a dash", () => {
  expect(workItemLabel({ workItemName: "Login", workItemWbsPath: ["Web", "Login"] })).toBe("Web › Login");
  expect(workItemLabel({ workItemName: "Login", workItemWbsPath: [] })).toBe("Login");
  expect(workItemLabel({ workItemName: null, workItemWbsPath: null })).toBe("—");
});

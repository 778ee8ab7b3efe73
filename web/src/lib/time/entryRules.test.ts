import {
  approvalStatusOn,
  billablePreview,
  elapsedSeconds,
  eligibleActivities,
  lockReasonOf,
  LOCK_TEXTS,
  projectColourClass,
  resolveUnknownProjects,
  runningEntry,
  selectionForWorkItem,
  workItemPath,
  workItemsForPhase,
  writeErrorText,
} from "./entryRules";
import { completedDuration, digitsOnly, durationFromFields, fieldsFromDuration } from "./durationFields";
import { ApiError } from "../api/errors";

describe("elapsed time of a running timer", () => {
  const now = Date.parse("2026-03-02T10:00:00Z");
  it.each([
    ["a start 1 h 2 min 5 s ago", "2026-03-02T08:57:55Z", 3725],
    ["a fractional second is dropped", "2026-03-02T09:59:58.400Z", 1],
    ["no start", null, 0],
    ["an unreadable start", "yesterday-ish", 0],
    ["a start in the future (clock skew)", "2026-03-02T10:05:00Z", 0],
  ])("%s", (_name, start, expected) => {
    expect(elapsedSeconds(start, now)).toBe(expected);
  });

  it("derives the running timer as the first running entry", () => {
    const entries = [{ id: "a", isRunning: false }, { id: "b", isRunning: true }, { id: "c", isRunning: true }];
    expect(runningEntry(entries)?.id).toBe("b");
    expect(runningEntry([{ id: "a", isRunning: false }])).toBeUndefined();
  });
});

describe("two-field duration control", () => {
  it.each([
    ["1:5", { hours: "1", minutes: "05" }],
    ["1.5", { hours: "1", minutes: "30" }],
    [":45", { hours: "0", minutes: "45" }],
    ["60:00", { hours: "60", minutes: "00" }],
    ["1:60", { hours: "", minutes: "" }],
  ])("reads %s into fields", (text, fields) => {
    expect(fieldsFromDuration(text)).toEqual(fields);
  });

  it.each([
    [{ hours: "", minutes: "" }, ""],
    [{ hours: "2", minutes: "" }, "2:00"],
    [{ hours: "", minutes: "7" }, "0:07"],
    [{ hours: "1", minutes: "75" }, "1:59"],
  ])("writes %j back as %s", (fields, text) => {
    expect(durationFromFields(fields)).toBe(text);
  });

  it("keeps digits only, up to the field's width, and completes half-typed fields before parsing", () => {
    expect(digitsOnly("1a2b34", 3)).toBe("123");
    expect(completedDuration("1:")).toBe("1:00");
    expect(completedDuration(":5")).toBe("0:05");
    expect(completedDuration(":")).toBe("");
    expect(completedDuration("1.5")).toBe("1.5");
  });
});

describe("activity eligibility", () => {
  const design = { id: "design", name: "Design", phaseIds: [], phaseNames: ["design"] };
  const neutral = { id: "admin", name: "Admin", phaseIds: [] };
  const build = { id: "build", name: "Build work", phaseIds: ["ph-build"] };
  const legacy = { id: "legacy", name: "Legacy", phaseId: "ph-build" };
  const archived = { id: "old", name: "Old", phaseIds: [], archivedAt: "2026-01-01T00:00:00Z" };
  const accented = { id: "acc", name: "Accented", phaseIds: ["x"], phaseNames: ["Désign"] };
  const all = [design, neutral, build, legacy, archived, accented];
  const ids = (list: { id: string }[]) => list.map((a) => a.id);

  it("without assignments offers neutral activities and those matching the phase by id or by name, ignoring case but not accents", () => {
    const choice = eligibleActivities(all, [], "ph-design", "Design");
    expect(ids(choice.activities)).toEqual(["design", "admin"]);
    expect(choice.projectHasAssignments).toBe(false);
    expect(ids(eligibleActivities(all, [], "ph-build", "Build").activities)).toEqual(["design", "admin", "build", "legacy"]);
    expect(ids(eligibleActivities(all, [], "", undefined).activities)).toEqual(["design", "admin"]);
  });

  it("with assignments offers only the phase's active assignments and says when the phase has none", () => {
    const assignments = [
      { taskId: "admin", phaseId: null, isActive: true },
      { taskId: "build", phaseId: "ph-build", isActive: true },
      { taskId: "legacy", phaseId: "ph-build", isActive: false },
    ];
    expect(ids(eligibleActivities(all, assignments, "ph-build", "Build").activities)).toEqual(["build"]);
    expect(ids(eligibleActivities(all, assignments, "", undefined).activities)).toEqual(["admin"]);
    const none = eligibleActivities(all, assignments, "ph-design", "Design");
    expect(none.activities).toEqual([]);
    expect(none.phaseHasNone).toBe(true);
  });
});

describe("billable preview", () => {
  const tm = { type: "tm", billBy: "tasks" };
  const activity = { id: "a1", defaultBillable: false };
  it.each([
    ["no project", undefined, activity, [], true],
    ["a non-billable project", { type: "non_billable", billBy: "tasks" }, activity, [], false],
    ["a project billed by none", { type: "tm", billBy: "none" }, activity, [], false],
    ["the assignment for this activity and phase", tm, activity, [{ taskId: "a1", phaseId: "p1", billable: true, isActive: false }], true],
    ["another phase's assignment is ignored", tm, activity, [{ taskId: "a1", phaseId: "p2", billable: true }], false],
    ["the activity's default without an assignment", tm, activity, [], false],
    ["billable when nothing else decides", tm, { id: "a2" }, [], true],
  ])("%s", (_name, project, act, assignments, expected) => {
    expect(billablePreview(project, act, "p1", assignments)).toBe(expected);
  });
});

describe("lock reasons", () => {
  it.each([
    ["invoiced", { invoiceId: "inv" }, "approved", "invoice"],
    ["billed expense", { isBilled: true }, "approved", "expense"],
    ["approved week", {}, "approved", "approval"],
    ["submitted week", {}, "submitted", undefined],
    ["nothing", {}, null, undefined],
  ])("%s", (_name, record, status, expected) => {
    expect(lockReasonOf(record, status)).toBe(expected);
  });

  it.each([
    ["the week's first day", "2026-03-02", "approved"],
    ["its last day, with a time after the date", "2026-03-08T23:00:00", "approved"],
    ["the day before", "2026-03-01", "pending"],
    ["the day after", "2026-03-09", undefined],
  ])("finds the approval of the week holding %s", (_name, date, expected) => {
    const approvals = [
      { userId: "other", weekStart: "2026-03-02", status: "rejected" },
      { userId: "me", weekStart: "2026-02-23", status: "pending" },
      { userId: "me", weekStart: "2026-03-02", status: "approved" },
    ];
    expect(approvalStatusOn(approvals, "me", date)).toBe(expected);
  });

  it("shows the lock text for a refused write, else the message, else the fallback", () => {
    const locked = new ApiError(409, "Week approved", { error: "APPROVAL_LOCKED", message: "Week approved" }, "APPROVAL_LOCKED");
    expect(writeErrorText(locked, "Failed to save")).toBe(LOCK_TEXTS.approval);
    expect(writeErrorText(new Error("A timer is already running"), "Failed to save")).toBe("A timer is already running");
    expect(writeErrorText("boom", "Failed to save")).toBe("Failed to save");
  });
});

describe("project colours", () => {
  it("hashes the id's code units into one of ten classes, the same on every call", () => {
    // "a" is 97: 97 mod 10 = 7, "ab": 97 × 31 + 98 = 3105, mod 10 = 5.
    expect(projectColourClass("a")).toBe("proj-slate");
    expect(projectColourClass("ab")).toBe("proj-sage");
    expect(projectColourClass("")).toBe("proj-acme");
    const long = "fb8195ec-1f05-4115-8294-5341fdb9298f";
    expect(projectColourClass(long)).toBe(projectColourClass(long));
  });
});

describe("work items", () => {
  it.each([
    [{ name: "Row", wbsPath: ["Schedule WBS ", "Design", "Row"] }, "Design › Row"],
    [{ name: "Row", wbsPath: [] }, "Row"],
    [{ name: "Row", wbsPath: null }, "Row"],
    [{ name: "Row", wbsPath: ["schedule wbs"] }, "Row"],
  ])("labels %j as %s", (item, label) => {
    expect(workItemPath(item)).toBe(label);
  });

  it("filters to the phase and sorts by row number, unnumbered rows last", () => {
    const items = [
      { id: "c", phaseId: "p1", rowNumber: null },
      { id: "b", phaseId: "p1", rowNumber: 9 },
      { id: "x", phaseId: null, rowNumber: 1 },
      { id: "a", phaseId: "p1", rowNumber: 2 },
    ];
    expect(workItemsForPhase(items, "p1").map((i) => i.id)).toEqual(["a", "b", "c"]);
    expect(workItemsForPhase(items, "").map((i) => i.id)).toEqual(["x", "a", "b", "c"]);
  });

  it("choosing a work item takes its phase and activity, else the default activity, else keeps the current one", () => {
    expect(selectionForWorkItem({ phaseId: "p1", taskTypeId: "t1" }, "def", "cur")).toEqual({ phaseId: "p1", taskId: "t1" });
    expect(selectionForWorkItem({ phaseId: null, taskTypeId: null }, "def", "cur")).toEqual({ phaseId: "", taskId: "def" });
    expect(selectionForWorkItem({ phaseId: null, taskTypeId: null }, undefined, "cur")).toEqual({ phaseId: "", taskId: "cur" });
  });
});

describe("projects referenced but not listed", () => {
  it("fetches each missing project of the person's own entries once, and stands in a placeholder when a fetch fails", async () => {
    const fetched: string[] = [];
    const fetchProject = async (id: string) => {
      fetched.push(id);
      if (id === "gone") throw new Error("404");
      return { id, name: `Project ${id}` };
    };
    const entries = [
      { projectId: "listed", userId: "me" },
      { projectId: "old", userId: "me" },
      { projectId: "old", userId: "me" },
      { projectId: "gone", userId: "me" },
      { projectId: "theirs", userId: "someone" },
    ];
    const extra = await resolveUnknownProjects([{ id: "listed", name: "Listed" }], entries, "me", fetchProject);
    expect(fetched).toEqual(["old", "gone"]);
    expect(extra.map((p) => [p.id, p.name])).toEqual([
      ["old", "Project old"],
      ["gone", "(unknown project)"],
    ]);
  });
});

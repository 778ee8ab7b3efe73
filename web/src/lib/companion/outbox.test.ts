import { http, HttpResponse } from "msw";
import { ApiError } from "../api/errors";
import { clearSession } from "../session/session";
import { API, server, setupMswServer } from "../../test/msw";
import { signIn } from "../../test/fixtures";
import {
  OUTBOX_APPLIED_KEY,
  OUTBOX_QUEUE_KEY,
  SYNC_FAILED_TEXT,
  queueOutboxOperation,
  readAppliedIds,
  readOutboxQueue,
  replayOutbox,
  sendOutboxOperation,
  storeAppliedIds,
  syncStatus,
  syncStatusText,
  type OutboxOperation,
  type SyncFacts,
} from "./outbox";

setupMswServer();
beforeEach(() => localStorage.clear());

describe("queueing", () => {
  it("appends once per id and never queues an id already applied", () => {
    const first = queueOutboxOperation("timer_start", { project_id: "p1" }, "a");
    expect(first).toMatchObject({ id: "a", kind: "timer_start", attempts: 0 });
    expect(queueOutboxOperation("log_entry", { other: true }, "a")).toEqual(first);
    storeAppliedIds(["done"]);
    queueOutboxOperation("timer_stop", {}, "done");
    expect(readOutboxQueue().map((op) => op.id)).toEqual(["a"]);
    expect(queueOutboxOperation("timer_stop", {}).id).toMatch(/^[0-9a-f-]{36}$/);
  });

  it("keeps the newest 500 applied ids", () => {
    const ids = Array.from({ length: 501 }, (_, i) => `id-${i}`);
    storeAppliedIds(ids);
    const kept = readAppliedIds();
    expect(kept).toHaveLength(500);
    expect(kept[0]).toBe("id-1");
    expect(kept.at(-1)).toBe("id-500");
  });

  it("reads damaged storage as empty", () => {
    localStorage.setItem(OUTBOX_QUEUE_KEY, "{not json");
    localStorage.setItem(OUTBOX_APPLIED_KEY, JSON.stringify({ a: 1 }));
    expect(readOutboxQueue()).toEqual([]);
    expect(readAppliedIds()).toEqual([]);
  });
});

describe("replay", () => {
  it("stops at a change that failed without a Service code and sends nothing after it", async () => {
    ["one", "two", "three"].forEach((id) => queueOutboxOperation("log_entry", { id }, id));
    const sent: string[] = [];
    const outcomes = await replayOutbox(async (op: OutboxOperation) => {
      sent.push(op.id);
      if (op.id === "two") throw new TypeError("Failed to fetch");
      return { ok: op.id };
    });
    expect(sent).toEqual(["one", "two"]);
    expect(outcomes).toEqual([
      { id: "one", status: "applied", result: { ok: "one" } },
      { id: "two", status: "failed", message: "Failed to fetch" },
    ]);
    expect(readOutboxQueue().map((op) => [op.id, op.attempts])).toEqual([
      ["two", 1],
      ["three", 0],
    ]);
    expect(readAppliedIds()).toEqual(["one"]);
  });

  it("drops refused changes for good, with their lock reason, and goes on", async () => {
    ["locked", "bad", "fine"].forEach((id) => queueOutboxOperation("timer_start", {}, id));
    const outcomes = await replayOutbox(async (op) => {
      if (op.id === "locked") throw new ApiError(409, "Week approved", null, "APPROVAL_LOCKED");
      if (op.id === "bad") throw new ApiError(400, "", null, "VALIDATION");
      return null;
    });
    expect(outcomes).toEqual([
      { id: "locked", status: "rejected", lockReason: "approval", message: "Week approved" },
      { id: "bad", status: "rejected", lockReason: null, message: SYNC_FAILED_TEXT },
      { id: "fine", status: "applied", result: null },
    ]);
    expect(readOutboxQueue()).toEqual([]);
  });

  it("drops a queued change that was already applied without sending it", async () => {
    queueOutboxOperation("timer_stop", {}, "x");
    storeAppliedIds(["x"]);
    const send = vi.fn();
    expect(await replayOutbox(send)).toEqual([{ id: "x", status: "duplicate" }]);
    expect(send).not.toHaveBeenCalled();
    expect(readOutboxQueue()).toEqual([]);
  });

  it("sends each kind to its Service call, with the operation id as idempotency key", async () => {
    signIn();
    const seen: [string, unknown][] = [];
    const record = (path: string) =>
      http.post(`${API}${path}`, async ({ request }) => {
        seen.push([path, await request.json()]);
        return HttpResponse.json({});
      });
    server.use(record("/track/timer/start"), record("/track/log"), record("/time-entries/timer/stop"));
    queueOutboxOperation("timer_start", { project_id: "p1" }, "s");
    queueOutboxOperation("log_entry", { hours_seconds: 60 }, "l");
    queueOutboxOperation("timer_stop", {}, "t");
    await replayOutbox(sendOutboxOperation);
    expect(seen).toEqual([
      ["/track/timer/start", { project_id: "p1", idempotency_key: "s" }],
      ["/track/log", { hours_seconds: 60, idempotency_key: "l" }],
      ["/time-entries/timer/stop", {}],
    ]);
    clearSession();
  });
});

describe("sync status", () => {
  const facts = (over: Partial<SyncFacts>): SyncFacts => ({ outcomes: [], online: true, queued: 0, syncing: false, ...over });
  const rejected = (message: string) => ({ id: message, status: "rejected" as const, lockReason: null, message });
  it.each([
    ["one refused change wins over everything", facts({ outcomes: [rejected("Locked")], syncing: true, online: false }), "issues", "1 change couldn't sync: Locked"],
    ["several refused", facts({ outcomes: [rejected("a"), rejected("b")] }), "issues", "2 changes couldn't sync"],
    ["replay running", facts({ syncing: true, queued: 1 }), "syncing", "Syncing 1 change…"],
    ["replay running, several", facts({ syncing: true, queued: 3, online: false }), "syncing", "Syncing 3 changes…"],
    ["offline with nothing queued", facts({ online: false }), "offline", "Offline"],
    ["online but changes wait", facts({ queued: 2 }), "offline", "Offline — 2 changes queued"],
    ["offline, one queued", facts({ online: false, queued: 1 }), "offline", "Offline — 1 change queued"],
    ["all sent", facts({ outcomes: [{ id: "a", status: "failed", message: "x" }] }), "idle", "Synced"],
  ])("%s", (_, input, status, text) => {
    expect(syncStatus(input)).toBe(status);
    expect(syncStatusText(input)).toBe(text);
  });
});

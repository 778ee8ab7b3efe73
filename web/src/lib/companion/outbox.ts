// Timer operations that could not reach the Service wait here, in order, and
// are replayed later. Each operation's id doubles as its idempotency key, and
// the ids already applied are remembered so a replay after a lost answer
// never applies the same change twice.
import { apiRequest, jsonBody } from "../api/client";
import { newIdempotencyKey } from "../idempotency";
import { readLocalJson, writeLocal } from "../storage/localStore";
import { lockReasonForCode, type LockReason } from "../time/entryRules";

export const OUTBOX_QUEUE_KEY = "ov_native_outbox_queue";
export const OUTBOX_APPLIED_KEY = "ov_native_outbox_applied_ids";
export const MAX_APPLIED_IDS = 500;
export const SYNC_FAILED_TEXT = "Sync failed — this change is still queued.";

export type OutboxKind = "timer_start" | "timer_stop" | "log_entry";

export interface OutboxOperation {
  id: string;
  kind: OutboxKind;
  payload: Record<string, unknown>;
  createdAt: string;
  attempts: number;
}

export type ReplayOutcome =
  | { id: string; status: "applied"; result: unknown }
  | { id: string; status: "duplicate" }
  | { id: string; status: "rejected"; lockReason: LockReason | null; message: string }
  | { id: string; status: "failed"; message: string };

const KINDS: readonly OutboxKind[] = ["timer_start", "timer_stop", "log_entry"];

function isOperation(value: unknown): value is OutboxOperation {
  const op = value as Partial<OutboxOperation> | null;
  return (
    !!op &&
    typeof op.id === "string" &&
    KINDS.includes(op.kind as OutboxKind) &&
    !!op.payload &&
    typeof op.payload === "object" &&
    typeof op.attempts === "number"
  );
}

export function readOutboxQueue(): OutboxOperation[] {
  const stored = readLocalJson(OUTBOX_QUEUE_KEY);
  return Array.isArray(stored) ? stored.filter(isOperation) : [];
}

function storeQueue(queue: readonly OutboxOperation[]): void {
  writeLocal(OUTBOX_QUEUE_KEY, JSON.stringify(queue));
}

export function readAppliedIds(): string[] {
  const stored = readLocalJson(OUTBOX_APPLIED_KEY);
  return Array.isArray(stored) ? stored.filter((id): id is string => typeof id === "string") : [];
}

/** Keeps only the newest ids; the oldest are the least likely to come back. */
export function storeAppliedIds(ids: readonly string[]): string[] {
  const kept = ids.slice(-MAX_APPLIED_IDS);
  writeLocal(OUTBOX_APPLIED_KEY, JSON.stringify(kept));
  return kept;
}

export function queueOutboxOperation(
  kind: OutboxKind,
  payload: Record<string, unknown>,
  id: string = newIdempotencyKey(),
  now: Date = new Date(),
): OutboxOperation {
  const operation: OutboxOperation = { id, kind, payload, createdAt: now.toISOString(), attempts: 0 };
  if (readAppliedIds().includes(id)) return operation;
  const queue = readOutboxQueue();
  const queued = queue.find((op) => op.id === id);
  if (queued) return queued;
  storeQueue([...queue, operation]);
  return operation;
}

export type OutboxSender = (operation: OutboxOperation) => Promise<unknown>;

/** The Service's answer to one queued operation. */
export const sendOutboxOperation: OutboxSender = (operation) => {
  const withKey = jsonBody({ ...operation.payload, idempotency_key: operation.id });
  switch (operation.kind) {
    case "timer_start":
      return apiRequest("/track/timer/start", { method: "POST", body: withKey });
    case "log_entry":
      return apiRequest("/track/log", { method: "POST", body: withKey });
    case "timer_stop":
      return apiRequest("/time-entries/timer/stop", { method: "POST", body: jsonBody(operation.payload) });
  }
};

function serviceCode(error: unknown): string | undefined {
  const code = (error as { code?: unknown } | null)?.code;
  return typeof code === "string" && code !== "" ? code : undefined;
}

function failureMessage(error: unknown): string {
  return error instanceof Error && error.message.trim() !== "" ? error.message : SYNC_FAILED_TEXT;
}

/**
 * Sends the queue in order. A change the Service refused (it answered with an
 * error code) is dropped for good; anything else (no network, a server that
 * did not answer) stops the replay so later changes never overtake it.
 */
export async function replayOutbox(send: OutboxSender = sendOutboxOperation): Promise<ReplayOutcome[]> {
  const outcomes: ReplayOutcome[] = [];
  let queue = readOutboxQueue();
  let applied = readAppliedIds();
  while (queue.length > 0) {
    const [operation, ...rest] = queue;
    if (applied.includes(operation.id)) {
      queue = rest;
      storeQueue(queue);
      outcomes.push({ id: operation.id, status: "duplicate" });
      continue;
    }
    try {
      const result = await send(operation);
      applied = storeAppliedIds([...applied, operation.id]);
      queue = rest;
      storeQueue(queue);
      outcomes.push({ id: operation.id, status: "applied", result });
    } catch (error) {
      const code = serviceCode(error);
      if (code !== undefined) {
        queue = rest;
        storeQueue(queue);
        outcomes.push({ id: operation.id, status: "rejected", lockReason: lockReasonForCode(code) ?? null, message: failureMessage(error) });
        continue;
      }
      queue = [{ ...operation, attempts: operation.attempts + 1 }, ...rest];
      storeQueue(queue);
      outcomes.push({ id: operation.id, status: "failed", message: failureMessage(error) });
      break;
    }
  }
  return outcomes;
}

// ---- Sync status -------------------------------------------------------------

export type SyncStatus = "issues" | "syncing" | "offline" | "idle";

export interface SyncFacts {
  outcomes: readonly ReplayOutcome[];
  online: boolean;
  queued: number;
  syncing: boolean;
}

export function rejectedMessages(outcomes: readonly ReplayOutcome[]): string[] {
  return outcomes.flatMap((o) => (o.status === "rejected" ? [o.message] : []));
}

export function syncStatus({ outcomes, online, queued, syncing }: SyncFacts): SyncStatus {
  if (rejectedMessages(outcomes).length > 0) return "issues";
  if (syncing) return "syncing";
  if (!online || queued > 0) return "offline";
  return "idle";
}

const changes = (count: number) => `${count} ${count === 1 ? "change" : "changes"}`;

export function syncStatusText(facts: SyncFacts): string {
  switch (syncStatus(facts)) {
    case "issues": {
      const rejected = rejectedMessages(facts.outcomes);
      return rejected.length === 1 ? `1 change couldn't sync: ${rejected[0]}` : `${rejected.length} changes couldn't sync`;
    }
    case "syncing":
      return `Syncing ${changes(facts.queued)}…`;
    case "offline":
      return facts.queued > 0 ? `Offline — ${changes(facts.queued)} queued` : "Offline";
    case "idle":
      return "Synced";
  }
}

// The sign-in that waits for the browser to come back. It outlives the window
// and the program so a late callback can still be finished, but only for ten
// minutes.
import { readLocalJson, removeLocal, writeLocal } from "../storage/localStore";

export const NATIVE_PENDING_KEY = "ov_native_login_pending";
export const PENDING_VALID_MS = 600_000;

export interface PendingSignIn {
  base: string;
  verifier: string;
  createdAt: number;
}

function isPendingSignIn(value: unknown): value is PendingSignIn {
  if (!value || typeof value !== "object") return false;
  const record = value as Record<string, unknown>;
  return (
    typeof record.base === "string" &&
    typeof record.verifier === "string" &&
    typeof record.createdAt === "number" &&
    Number.isFinite(record.createdAt)
  );
}

export function writePendingSignIn(record: PendingSignIn): void {
  writeLocal(NATIVE_PENDING_KEY, JSON.stringify(record));
}

/** The valid pending record; an expired or malformed one is removed. */
export function readPendingSignIn(now: number = Date.now()): PendingSignIn | undefined {
  const stored = readLocalJson(NATIVE_PENDING_KEY);
  if (stored === undefined) return undefined;
  if (!isPendingSignIn(stored) || now - stored.createdAt > PENDING_VALID_MS) {
    removeLocal(NATIVE_PENDING_KEY);
    return undefined;
  }
  return stored;
}

export function isNativeSignInPending(now: number = Date.now()): boolean {
  return readPendingSignIn(now) !== undefined;
}

export function clearNativeSignInPending(): void {
  removeLocal(NATIVE_PENDING_KEY);
}

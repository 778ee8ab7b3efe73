// The signed-in session lives in local storage under three keys; all three
// must be present and readable, otherwise there is no session.
import * as z from "zod/mini";
import { isDesktopHost } from "../host/bridge";
import { readLocal, removeLocal, writeLocal } from "../storage/localStore";
import { sessionOrgSchema, sessionUserSchema, type Session, type SessionOrg, type SessionUser } from "../types";

export const SESSION_KEYS = { accessToken: "ov_at", user: "ov_user", org: "ov_org" } as const;

type Listener = () => void;
const listeners = new Set<Listener>();
const resetHooks = new Set<() => void>();

function emit(): void {
  listeners.forEach((listener) => listener());
}

/** Caches tied to the signed-in user register here and are emptied with the session. */
export function onSessionCleared(hook: () => void): () => void {
  resetHooks.add(hook);
  return () => resetHooks.delete(hook);
}

export function subscribeSession(listener: Listener): () => void {
  listeners.add(listener);
  const onStorage = (event: StorageEvent) => {
    if (event.key === null || Object.values(SESSION_KEYS).includes(event.key as never)) listener();
  };
  window.addEventListener("storage", onStorage);
  return () => {
    listeners.delete(listener);
    window.removeEventListener("storage", onStorage);
  };
}

function parseStored<T>(raw: string, schema: z.ZodMiniType<T>): T | undefined {
  try {
    const parsed = schema.safeParse(JSON.parse(raw));
    return parsed.success ? parsed.data : undefined;
  } catch {
    return undefined;
  }
}

/** A value that changes whenever the stored session does (for subscriptions). */
export function sessionSnapshotKey(): string {
  return [readLocal(SESSION_KEYS.accessToken), readLocal(SESSION_KEYS.user), readLocal(SESSION_KEYS.org)].join("\u0000");
}

type StoredSession = { state: "absent" } | { state: "corrupt" } | { state: "present"; session: Session };

function readStoredSession(): StoredSession {
  const accessToken = readLocal(SESSION_KEYS.accessToken);
  const rawUser = readLocal(SESSION_KEYS.user);
  const rawOrg = readLocal(SESSION_KEYS.org);
  if (!accessToken || rawUser === null || rawOrg === null) return { state: "absent" };
  const user = parseStored(rawUser, sessionUserSchema);
  const org = parseStored(rawOrg, sessionOrgSchema);
  if (!user || !org) return { state: "corrupt" };
  return { state: "present", session: { accessToken, user, org } };
}

export function getSession(): Session | null {
  const stored = readStoredSession();
  if (stored.state === "corrupt") {
    // A damaged record would otherwise keep failing on every page.
    clearSession();
    return null;
  }
  return stored.state === "present" ? stored.session : null;
}

/** Like getSession, but never writes: safe to call while rendering. */
export function peekSession(): Session | null {
  const stored = readStoredSession();
  return stored.state === "present" ? stored.session : null;
}

export interface SessionRecord {
  access_token: string;
  user: SessionUser;
  org: SessionOrg;
}

/**
 * Stands in for the access token in "ov_at" inside the desktop host, where
 * the real tokens stay in the keychain and in memory: the web view's storage
 * is a plain file on disk.
 */
export const KEYCHAIN_TOKEN_MARKER = "keychain";

export function saveSession(record: SessionRecord): void {
  writeLocal(SESSION_KEYS.accessToken, isDesktopHost() ? KEYCHAIN_TOKEN_MARKER : record.access_token);
  writeLocal(SESSION_KEYS.user, JSON.stringify(record.user));
  writeLocal(SESSION_KEYS.org, JSON.stringify(record.org));
  emit();
}

export function clearSession(): void {
  removeLocal(SESSION_KEYS.accessToken);
  removeLocal(SESSION_KEYS.user);
  removeLocal(SESSION_KEYS.org);
  resetHooks.forEach((hook) => hook());
  emit();
}

/** Changes the stored organisation record (after the organisation itself was renamed or re-set). */
export function updateSessionOrg(changes: Partial<Pick<SessionOrg, "name" | "weekStartDay">>): void {
  const stored = readStoredSession();
  if (stored.state !== "present") return;
  writeLocal(SESSION_KEYS.org, JSON.stringify({ ...stored.session.org, ...changes }));
  emit();
}

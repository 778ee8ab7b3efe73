// Sign-in inside the desktop host: the system browser signs the person in and
// the Service hands a one-time code back to the program (deep link or
// loopback), which the host passes on as "native-auth-callback". The code and
// this window's proof-key verifier buy an access and a refresh token, which go
// to the keychain; only the person and organisation reach the web storage.
import * as z from "zod/mini";
import { deviceDisplayName, installationId } from "../desktop/installation";
import { hostInvoke, hostOpener, isDesktopHost, listenHost } from "../host/bridge";
import { saveSession as saveStoredSession, type SessionRecord } from "../session/session";
import { storeNativeTokens as storeTokensInKeychain } from "../session/tokenProviders";
import { ORG_ROLES, sessionUserSchema, weekdaySchema, type SessionOrg } from "../types";
import { clearNativeSignInPending, readPendingSignIn, writePendingSignIn } from "./pending";
import { createProofKey } from "./proofKey";
import { webHost } from "./settings";
import {
  BROWSER_LAUNCH_FAILED_TEXT,
  SIGN_IN_FAILED_TEXT,
  callbackErrorText,
  clientKindFromUserAgent,
  type ClientKind,
} from "./signInTexts";

export { clearNativeSignInPending, isNativeSignInPending } from "./pending";

export const NATIVE_AUTH_CALLBACK_EVENT = "native-auth-callback";

export interface NativeAuthCallback {
  code: string | null;
  error: string | null;
}

function textOrNull(value: unknown): string | null {
  return typeof value === "string" ? value : null;
}

export function toCallback(payload: unknown): NativeAuthCallback {
  const record = payload && typeof payload === "object" ? (payload as Record<string, unknown>) : {};
  return { code: textOrNull(record.code), error: textOrNull(record.error) };
}

/** The sign-in start the system browser opens. */
export function nativeSignInStartUrl(base: string, client: ClientKind, challenge: string): string {
  const query = new URLSearchParams([
    ["region", "us"],
    ["client", client],
    ["app_challenge", challenge],
  ]);
  return `${base}/auth/smartsheet/start?${query.toString()}`;
}

const exchangeOrgSchema = z.object({
  id: z.string(),
  name: z.string(),
  role: z.enum(ORG_ROLES),
  weekStartDay: z.optional(z.nullable(weekdaySchema)),
  week_start_day: z.optional(z.nullable(weekdaySchema)),
});

const exchangeReplySchema = z.object({
  access_token: z.string().check(z.minLength(1)),
  refresh_token: z.string().check(z.minLength(1)),
  user: sessionUserSchema,
  org: exchangeOrgSchema,
});

export interface NativeExchangeReply {
  access_token: string;
  refresh_token: string;
  user: SessionRecord["user"];
  org: SessionOrg;
}

/** POST /auth/native/exchange; no access token is sent. */
export async function exchangeNativeCode(base: string, code: string, verifier: string): Promise<NativeExchangeReply> {
  const body: Record<string, string> = { code, code_verifier: verifier, installation_id: installationId() };
  const deviceName = await deviceDisplayName();
  if (deviceName) body.device_name = deviceName;
  const response = await fetch(`${base}/auth/native/exchange`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  const reply: unknown = await response.json().catch(() => undefined);
  if (!response.ok) {
    const error = reply && typeof reply === "object" ? (reply as Record<string, unknown>).error : undefined;
    throw new Error(typeof error === "string" ? error : `Sign-in failed (${response.status}).`);
  }
  // The reply becomes the stored session: a malformed one must not be saved.
  const parsed = exchangeReplySchema.safeParse(reply);
  if (!parsed.success) throw new Error(SIGN_IN_FAILED_TEXT);
  const { org, ...rest } = parsed.data;
  const weekStartDay = org.weekStartDay ?? org.week_start_day;
  const sessionOrg: SessionOrg = { id: org.id, name: org.name, role: org.role };
  if (weekStartDay != null) sessionOrg.weekStartDay = weekStartDay;
  return { ...rest, org: sessionOrg };
}

/** Opens a URL outside the web view: the system browser inside the host, a new tab elsewhere. */
export async function openExternalUrl(url: string): Promise<void> {
  if (isDesktopHost()) {
    await hostOpener.openUrl(url);
    return;
  }
  window.open(url, "_blank", "noopener,noreferrer");
}

type CallbackHandler = (callback: NativeAuthCallback) => void | Promise<void>;

/**
 * Subscribes to sign-in callbacks; resolves to the unsubscribe function.
 * Deliveries are chained so two never overlap. Under a mobile user agent
 * each event (and one run right after subscribing) drains the shell's queue
 * of pending native events.
 */
export async function listenNativeAuthCallback(
  handler: CallbackHandler,
  client: ClientKind = clientKindFromUserAgent(),
): Promise<() => void> {
  let chain: Promise<void> = Promise.resolve();
  const deliver = (callbacks: () => Promise<NativeAuthCallback[]>) => {
    chain = chain.then(async () => {
      for (const callback of await callbacks()) await handler(callback);
    }).catch(() => {
      // A failing handler must not stop later deliveries.
    });
  };
  const drainPending = async (own?: unknown): Promise<NativeAuthCallback[]> => {
    try {
      const pending = await hostInvoke<unknown>("take_pending_native_events");
      if (!Array.isArray(pending)) return [];
      return pending
        .filter((item) => item && typeof item === "object" && (item as { type?: unknown }).type === NATIVE_AUTH_CALLBACK_EVENT)
        .map(toCallback);
    } catch {
      return own !== undefined && own !== null ? [toCallback(own)] : [];
    }
  };
  const unlisten = await listenHost<unknown>(NATIVE_AUTH_CALLBACK_EVENT, (message) => {
    if (client === "desktop") deliver(async () => [toCallback(message.payload)]);
    else deliver(() => drainPending(message.payload));
  });
  if (client !== "desktop") deliver(() => drainPending());
  return unlisten;
}

export interface SignInSteps {
  exchange?: typeof exchangeNativeCode;
  storeTokens?: (accessToken: string, refreshToken: string) => Promise<void>;
  saveSession?: (record: SessionRecord) => void;
}

export interface StartNativeSignInOptions extends SignInSteps {
  base: string;
  client: ClientKind;
  signal?: AbortSignal;
  openUrl: (url: string) => Promise<void>;
  listen: (handler: CallbackHandler) => Promise<() => void>;
  onSuccess: () => void;
  onError: (text: string) => void;
  now?: () => number;
}

function failureText(failure: unknown): string {
  return failure instanceof Error && failure.message ? failure.message : SIGN_IN_FAILED_TEXT;
}

async function finishWithCode(base: string, code: string, verifier: string, steps: SignInSteps): Promise<void> {
  const exchange = steps.exchange ?? exchangeNativeCode;
  const storeTokens = steps.storeTokens ?? storeTokensInKeychain;
  const save = steps.saveSession ?? saveStoredSession;
  const reply = await exchange(base, code, verifier);
  await storeTokens(reply.access_token, reply.refresh_token);
  save({ access_token: reply.access_token, user: reply.user, org: reply.org });
}

/** Starts a sign-in in the system browser and finishes it when the callback arrives. */
export async function startNativeSignIn(options: StartNativeSignInOptions): Promise<void> {
  const { base, client, signal } = options;
  let proofKey;
  try {
    proofKey = await createProofKey();
  } catch (failure) {
    options.onError(failureText(failure));
    return;
  }
  writePendingSignIn({ base, verifier: proofKey.verifier, createdAt: (options.now ?? Date.now)() });
  if (signal?.aborted) return;

  // The first outcome wins: a second callback, or a callback racing with a
  // failed browser launch, finds the attempt finished.
  let finished = false;
  let unlisten: (() => void) | undefined;
  const release = () => {
    unlisten?.();
    unlisten = undefined;
  };
  const fail = (text: string) => {
    clearNativeSignInPending();
    release();
    options.onError(text);
  };

  const onCallback = async (callback: NativeAuthCallback) => {
    if (finished) return;
    if (callback.error !== null) {
      finished = true;
      fail(callbackErrorText(callback.error, client, webHost()));
      return;
    }
    if (!callback.code) return;
    finished = true;
    try {
      await finishWithCode(base, callback.code, proofKey.verifier, options);
    } catch (failure) {
      fail(failureText(failure));
      return;
    }
    clearNativeSignInPending();
    release();
    options.onSuccess();
  };

  unlisten = await options.listen(onCallback);
  if (finished || signal?.aborted) {
    release();
    return;
  }
  signal?.addEventListener(
    "abort",
    () => {
      // The pending record stays: the sign-in page drops it on "Cancel sign-in".
      finished = true;
      release();
    },
    { once: true },
  );

  try {
    await options.openUrl(nativeSignInStartUrl(base, client, proofKey.challenge));
  } catch {
    if (finished) return;
    finished = true;
    fail(BROWSER_LAUNCH_FAILED_TEXT);
  }
}

/**
 * Finishes a sign-in started by an earlier window or run. True when a session
 * was saved, false when there was nothing to do; throws the error text when
 * the callback reports a failure or the exchange fails.
 */
export async function resumeNativeSignIn(
  payload: unknown,
  steps: SignInSteps & { now?: number; client?: ClientKind } = {},
): Promise<boolean> {
  const pending = readPendingSignIn(steps.now);
  if (!pending) return false;
  const callback = toCallback(payload);
  if (callback.error !== null) {
    clearNativeSignInPending();
    throw new Error(callbackErrorText(callback.error, steps.client ?? clientKindFromUserAgent(), webHost()));
  }
  if (!callback.code) return false;
  try {
    await finishWithCode(pending.base, callback.code, pending.verifier, steps);
  } finally {
    clearNativeSignInPending();
  }
  return true;
}

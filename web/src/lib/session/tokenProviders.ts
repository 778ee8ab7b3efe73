// Where access tokens come from. In a browser the session in local storage
// holds the token and a cookie renews it; inside the desktop host the tokens
// live in the keychain and a rotating refresh token renews them.
import * as z from "zod/mini";
import { deviceDisplayName, installationId } from "../desktop/installation";
import { isDesktopHost } from "../host/bridge";
import { ORG_ROLES, sessionUserSchema, weekdaySchema, type SessionOrg, type SessionUser } from "../types";
import { renewalLock, type RenewalLock } from "./renewalLock";
import { postRenewal } from "./renewalRequest";
import { getSecureStore, type SecureStore } from "./secureStore";
import { clearSession, getSession } from "./session";

export interface RenewedSession {
  accessToken: string;
  user: SessionUser;
  org: SessionOrg;
}

/**
 * How a renewal ended. "adopted": another window renewed while this one
 * waited, and this provider now holds that window's access token.
 * "refused": the Service will never accept the credential again (or there is
 * none), so the session is over. "unavailable": something that may pass (no
 * network, a Service in trouble, a keychain that did not answer); the
 * tokens are kept for the next try.
 */
export type RenewalOutcome =
  | { status: "renewed"; session: RenewedSession }
  | { status: "adopted" }
  | { status: "refused" }
  | { status: "unavailable" };

export interface TokenProvider {
  kind: "web" | "native";
  getAccessToken(): Promise<string | undefined>;
  refresh(): Promise<RenewalOutcome>;
  clear(): Promise<void>;
}

export const ACCESS_TOKEN_KEY = "access_token";
export const REFRESH_TOKEN_KEY = "refresh_token";

// Renewal replies become the stored session, so a malformed one must count
// as a failed renewal rather than be written and crash every page later.
const replyOrgSchema = z.object({
  id: z.string(),
  name: z.string(),
  role: z.enum(ORG_ROLES),
  week_start_day: z.optional(z.nullable(weekdaySchema)),
  weekStartDay: z.optional(z.nullable(weekdaySchema)),
});

const webRefreshReplySchema = z.object({
  access_token: z.string().check(z.minLength(1)),
  user: sessionUserSchema,
  org: replyOrgSchema,
});

const nativeRefreshReplySchema = z.object({
  access_token: z.string().check(z.minLength(1)),
  refresh_token: z.string().check(z.minLength(1)),
  user: sessionUserSchema,
  org: replyOrgSchema,
});

function sessionOrgFrom(org: z.infer<typeof replyOrgSchema>): SessionOrg {
  const weekStartDay = org.weekStartDay ?? org.week_start_day;
  const result: SessionOrg = { id: org.id, name: org.name, role: org.role };
  if (weekStartDay != null) result.weekStartDay = weekStartDay;
  return result;
}

const REFUSED: RenewalOutcome = { status: "refused" };
const UNAVAILABLE: RenewalOutcome = { status: "unavailable" };

export const webTokenProvider: TokenProvider = {
  kind: "web",
  async getAccessToken() {
    return getSession()?.accessToken;
  },
  async refresh() {
    // The refresh cookie alone identifies the browser; no token header.
    const reply = await postRenewal("/auth/refresh");
    if (reply.kind !== "answered") return reply.kind === "refused" ? REFUSED : UNAVAILABLE;
    const parsed = webRefreshReplySchema.safeParse(reply.body);
    if (!parsed.success) return UNAVAILABLE;
    const { access_token, user, org } = parsed.data;
    return { status: "renewed", session: { accessToken: access_token, user, org: sessionOrgFrom(org) } };
  },
  async clear() {
    clearSession();
  },
};

export interface NativeProviderOptions {
  initialAccessToken?: string;
  store?: SecureStore;
  lock?: RenewalLock;
}

/**
 * The desktop host's provider. The refresh token rotates on every renewal
 * and the Service ends the session when a used one comes back, so renewal is
 * one flight across every window: read, renew and store happen under a lock
 * the windows share, and a window that waited on it takes the pair the
 * other window stored instead of renewing with the token it read before.
 */
export function createNativeTokenProvider(options: NativeProviderOptions = {}): TokenProvider {
  const store = () => options.store ?? getSecureStore();
  const lock = () => options.lock ?? renewalLock();
  let accessToken = options.initialAccessToken;
  let loaded = options.initialAccessToken !== undefined;

  const holdToken = (token: string) => {
    accessToken = token;
    loaded = true;
  };

  async function renew(refreshToken: string): Promise<RenewalOutcome> {
    const body: Record<string, string> = {
      refresh_token: refreshToken,
      installation_id: installationId(),
    };
    const deviceName = await deviceDisplayName();
    if (deviceName) body.device_name = deviceName;
    const reply = await postRenewal("/auth/native/refresh", body);
    if (reply.kind !== "answered") return reply.kind === "refused" ? REFUSED : UNAVAILABLE;
    const parsed = nativeRefreshReplySchema.safeParse(reply.body);
    if (!parsed.success) return UNAVAILABLE;
    const renewed = parsed.data;
    try {
      // Both tokens rotate: the old refresh token is no longer valid.
      await store().set(ACCESS_TOKEN_KEY, renewed.access_token);
      await store().set(REFRESH_TOKEN_KEY, renewed.refresh_token);
    } catch {
      return UNAVAILABLE;
    }
    holdToken(renewed.access_token);
    return {
      status: "renewed",
      session: { accessToken: renewed.access_token, user: renewed.user, org: sessionOrgFrom(renewed.org) },
    };
  }

  return {
    kind: "native",
    async getAccessToken() {
      if (!loaded) {
        loaded = true;
        try {
          accessToken = await store().get(ACCESS_TOKEN_KEY);
        } catch {
          accessToken = undefined;
        }
      }
      return accessToken;
    },
    async refresh() {
      let before: string | undefined;
      try {
        before = await store().get(REFRESH_TOKEN_KEY);
      } catch {
        return UNAVAILABLE;
      }
      return lock().run(async () => {
        try {
          const current = await store().get(REFRESH_TOKEN_KEY);
          if (!current) return REFUSED;
          if (current !== before) {
            // Another window renewed while this one waited: its pair is the
            // current one, and renewing with the token read before would be
            // reuse.
            const stored = await store().get(ACCESS_TOKEN_KEY);
            if (stored) {
              holdToken(stored);
              return { status: "adopted" } as const;
            }
          }
          return await renew(current);
        } catch {
          return UNAVAILABLE;
        }
      });
    },
    async clear() {
      accessToken = undefined;
      loaded = true;
      await Promise.allSettled([store().delete(ACCESS_TOKEN_KEY), store().delete(REFRESH_TOKEN_KEY)]);
    },
  };
}

let registeredWebProvider: TokenProvider | undefined;
let nativeProvider: TokenProvider | undefined;

export function registerWebTokenProvider(provider: TokenProvider): void {
  registeredWebProvider = provider;
}

export function getActiveTokenProvider(): TokenProvider {
  if (isDesktopHost()) {
    nativeProvider ??= createNativeTokenProvider();
    return nativeProvider;
  }
  if (!registeredWebProvider) throw new Error("No web token provider registered");
  return registeredWebProvider;
}

/** After a native sign-in: keep both tokens in the keychain and use the new access token from now on. */
export async function storeNativeTokens(accessToken: string, refreshToken: string): Promise<void> {
  const store = getSecureStore();
  await store.set(ACCESS_TOKEN_KEY, accessToken);
  await store.set(REFRESH_TOKEN_KEY, refreshToken);
  nativeProvider = createNativeTokenProvider({ initialAccessToken: accessToken });
}

registerWebTokenProvider(webTokenProvider);

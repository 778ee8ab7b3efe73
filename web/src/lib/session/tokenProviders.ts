// Where access tokens come from. In a browser the session in local storage
// holds the token and a cookie renews it; inside the desktop host the tokens
// live in the keychain and a rotating refresh token renews them.
import * as z from "zod/mini";
import { serviceBaseUrl } from "../config";
import { deviceDisplayName, installationId } from "../desktop/installation";
import { isDesktopHost } from "../host/bridge";
import { ORG_ROLES, sessionUserSchema, weekdaySchema, type SessionOrg, type SessionUser } from "../types";
import { getSecureStore } from "./secureStore";
import { clearSession, getSession } from "./session";

export interface RenewedSession {
  accessToken: string;
  user: SessionUser;
  org: SessionOrg;
}

export interface TokenProvider {
  kind: "web" | "native";
  getAccessToken(): Promise<string | undefined>;
  refresh(): Promise<RenewedSession | undefined>;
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

async function postJson(path: string, body: unknown): Promise<unknown> {
  const response = await fetch(`${serviceBaseUrl()}${path}`, {
    method: "POST",
    credentials: "include",
    headers: body === undefined ? {} : { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!response.ok) return undefined;
  return response.json();
}

export const webTokenProvider: TokenProvider = {
  kind: "web",
  async getAccessToken() {
    return getSession()?.accessToken;
  },
  async refresh() {
    // The refresh cookie alone identifies the browser; no token header.
    const parsed = webRefreshReplySchema.safeParse(await postJson("/auth/refresh", undefined));
    if (!parsed.success) return undefined;
    const { access_token, user, org } = parsed.data;
    return { accessToken: access_token, user, org: sessionOrgFrom(org) };
  },
  async clear() {
    clearSession();
  },
};

export function createNativeTokenProvider(initialAccessToken?: string): TokenProvider {
  let accessToken = initialAccessToken;
  let loaded = initialAccessToken !== undefined;
  return {
    kind: "native",
    async getAccessToken() {
      if (!loaded) {
        loaded = true;
        try {
          accessToken = await getSecureStore().get(ACCESS_TOKEN_KEY);
        } catch {
          accessToken = undefined;
        }
      }
      return accessToken;
    },
    async refresh() {
      const store = getSecureStore();
      const refreshToken = await store.get(REFRESH_TOKEN_KEY);
      if (!refreshToken) return undefined;
      const body: Record<string, string> = {
        refresh_token: refreshToken,
        installation_id: installationId(),
      };
      const deviceName = await deviceDisplayName();
      if (deviceName) body.device_name = deviceName;
      const parsed = nativeRefreshReplySchema.safeParse(await postJson("/auth/native/refresh", body));
      if (!parsed.success) return undefined;
      const reply = parsed.data;
      // Both tokens rotate: the old refresh token is no longer valid.
      await store.set(ACCESS_TOKEN_KEY, reply.access_token);
      await store.set(REFRESH_TOKEN_KEY, reply.refresh_token);
      accessToken = reply.access_token;
      loaded = true;
      return { accessToken: reply.access_token, user: reply.user, org: sessionOrgFrom(reply.org) };
    },
    async clear() {
      accessToken = undefined;
      loaded = true;
      const store = getSecureStore();
      await Promise.allSettled([store.delete(ACCESS_TOKEN_KEY), store.delete(REFRESH_TOKEN_KEY)]);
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
  nativeProvider = createNativeTokenProvider(accessToken);
}

registerWebTokenProvider(webTokenProvider);

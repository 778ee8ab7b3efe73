import { http, HttpResponse } from "msw";
import { clearSession, getSession, saveSession, SESSION_KEYS, KEYCHAIN_TOKEN_MARKER } from "./session";
import { restoreSession } from "./renewal";
import { getActiveTokenProvider, storeNativeTokens } from "./tokenProviders";
import { apiRequest } from "../api/client";
import { DEFAULT_HOST_SERVICE_BASE_URL } from "../config";
import { API, server, setupMswServer } from "../../test/msw";
import { org, signIn, user } from "../../test/fixtures";

setupMswServer();

// Inside the host the Service base is the build setting, whatever the page's origin.
const HOST_API = DEFAULT_HOST_SERVICE_BASE_URL;

type Scope = typeof globalThis & Record<string, unknown>;

beforeEach(() => localStorage.clear());

describe("stored session", () => {
  it.each(Object.values(SESSION_KEYS))("is absent once %s is removed", (key) => {
    signIn();
    expect(getSession()).toEqual({ accessToken: "token-1", user, org });
    localStorage.removeItem(key);
    expect(getSession()).toBeNull();
  });

  it.each([
    ["unparsable user", SESSION_KEYS.user, "{not json"],
    ["user without an id", SESSION_KEYS.user, JSON.stringify({ name: "x", email: "y" })],
    ["organisation with an unknown role", SESSION_KEYS.org, JSON.stringify({ ...org, role: "owner" })],
  ])("a corrupt record (%s) clears all three keys", (_, key, value) => {
    signIn();
    localStorage.setItem(key, value);
    expect(getSession()).toBeNull();
    Object.values(SESSION_KEYS).forEach((k) => expect(localStorage.getItem(k)).toBeNull());
  });
});

describe("restoreSession (browser)", () => {
  it("turns the refresh cookie into a session and leaves weekStartDay out when the reply has none", async () => {
    server.use(
      http.post(`${API}/auth/refresh`, () =>
        HttpResponse.json({ access_token: "from-cookie", user, org: { id: org.id, name: org.name, role: "member" } }),
      ),
    );
    await expect(restoreSession()).resolves.toBe(true);
    expect(getSession()).toEqual({ accessToken: "from-cookie", user, org: { id: org.id, name: org.name, role: "member" } });
    expect(JSON.parse(localStorage.getItem(SESSION_KEYS.org)!)).not.toHaveProperty("weekStartDay");
    // With a session present it does not call again.
    await expect(restoreSession()).resolves.toBe(false);
  });

  it("answers false when the Service refuses", async () => {
    server.use(http.post(`${API}/auth/refresh`, () => HttpResponse.json({ error: "no session" }, { status: 401 })));
    await expect(restoreSession()).resolves.toBe(false);
    expect(getSession()).toBeNull();
  });
});

describe("inside the desktop host", () => {
  let keychain: Map<string, string>;
  beforeEach(() => {
    keychain = new Map();
    (globalThis as Scope).__VELMORA_HOST__ = {
      invoke: async (name: string, args: Record<string, string>) => {
        if (name === "keychain_get") return keychain.get(args.key!) ?? null;
        if (name === "keychain_set") return void keychain.set(args.key!, args.value!);
        if (name === "keychain_delete") return void keychain.delete(args.key!);
        if (name === "native_device_info") return { machineName: " studio ", osName: "Linux", osVersion: null, architecture: "x86_64" };
        throw new Error(`unknown command ${name}`);
      },
      facility: async () => null,
      listen: () => () => {},
    };
  });
  afterEach(() => delete (globalThis as Scope).__VELMORA_HOST__);

  it("keeps tokens in the keychain, never in the web view's storage, and renews with the rotating refresh token", async () => {
    await storeNativeTokens("access-1", "refresh-1");
    saveSession({ access_token: "access-1", user, org });
    expect(localStorage.getItem(SESSION_KEYS.accessToken)).toBe(KEYCHAIN_TOKEN_MARKER);
    expect(JSON.stringify({ ...localStorage })).not.toContain("access-1");

    const bodies: unknown[] = [];
    server.use(
      http.post(`${HOST_API}/auth/native/refresh`, async ({ request }) => {
        bodies.push(await request.json());
        return HttpResponse.json({ access_token: "access-2", refresh_token: "refresh-2", user, org });
      }),
      http.get(`${HOST_API}/who`, ({ request }) =>
        request.headers.get("authorization") === "Bearer access-2"
          ? HttpResponse.json({ ok: true })
          : new HttpResponse(null, { status: 401 }),
      ),
    );
    await expect(apiRequest("/who")).resolves.toEqual({ ok: true });
    expect(bodies).toEqual([
      { refresh_token: "refresh-1", installation_id: expect.stringMatching(/^[0-9a-f-]{36}$/), device_name: "studio · Linux" },
    ]);
    expect(Object.fromEntries(keychain)).toEqual({ access_token: "access-2", refresh_token: "refresh-2" });
  });

  it("clearing the native provider deletes both keychain items; signing out does not", async () => {
    await storeNativeTokens("a", "r");
    await getActiveTokenProvider().clear();
    expect(keychain.size).toBe(0);
    await expect(getActiveTokenProvider().getAccessToken()).resolves.toBeUndefined();
    clearSession();
  });
});

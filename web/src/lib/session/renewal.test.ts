import { http, HttpResponse } from "msw";
import { apiRequest, OfflineError, signInNavigation } from "../api/client";
import { OFFLINE_MESSAGE } from "../api/errors";
import { DEFAULT_HOST_SERVICE_BASE_URL } from "../config";
import { createPageLock } from "./renewalLock";
import { createMemorySecureStore, type SecureStore } from "./secureStore";
import { getSession, saveSession } from "./session";
import { ACCESS_TOKEN_KEY, createNativeTokenProvider, REFRESH_TOKEN_KEY, storeNativeTokens } from "./tokenProviders";
import { API, server, setupMswServer } from "../../test/msw";
import { org, user } from "../../test/fixtures";

setupMswServer();

type Scope = typeof globalThis & Record<string, unknown>;

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

/**
 * The Service's native renewal as far as these tests need it: every refresh
 * token works once; one that comes back ends the session for good.
 */
function rotatingService(base: string, firstRefreshToken: string) {
  const state = { presented: [] as string[], ended: false };
  const live = new Set([firstRefreshToken]);
  const used = new Set<string>();
  const refusal = (code: string) => HttpResponse.json({ error: code, message: code, code }, { status: 401 });
  server.use(
    http.post(`${base}/auth/native/refresh`, async ({ request }) => {
      const { refresh_token: token } = (await request.json()) as { refresh_token: string };
      state.presented.push(token);
      if (state.ended) return refusal("SESSION_ENDED");
      if (used.has(token)) {
        state.ended = true;
        return refusal("REFRESH_TOKEN_REUSED");
      }
      if (!live.delete(token)) return refusal("INVALID_REFRESH_TOKEN");
      used.add(token);
      const n = used.size + 1;
      live.add(`refresh-${n}`);
      return HttpResponse.json({ access_token: `access-${n}`, refresh_token: `refresh-${n}`, user, org });
    }),
  );
  return state;
}

async function keychainWith(access: string, refresh: string): Promise<SecureStore> {
  const keychain = createMemorySecureStore();
  await keychain.set(ACCESS_TOKEN_KEY, access);
  await keychain.set(REFRESH_TOKEN_KEY, refresh);
  return keychain;
}

describe("native renewal across the program's windows", () => {
  it("two windows meeting an expired token together renew once through the shared lock and both use the new pair", async () => {
    const service = rotatingService(API, "refresh-1");
    const keychain = await keychainWith("access-1", "refresh-1");
    const lock = createPageLock();
    const main = createNativeTokenProvider({ store: keychain, lock });
    const popover = createNativeTokenProvider({ store: keychain, lock });

    const outcomes = await Promise.all([main.refresh(), popover.refresh()]);

    expect(outcomes.map((outcome) => outcome.status)).toEqual(["renewed", "adopted"]);
    expect(service).toEqual({ presented: ["refresh-1"], ended: false });
    await expect(main.getAccessToken()).resolves.toBe("access-2");
    await expect(popover.getAccessToken()).resolves.toBe("access-2");
    await expect(keychain.get(REFRESH_TOKEN_KEY)).resolves.toBe("refresh-2");
  });

  it("a window that read the refresh token before another window stored a new one takes the stored pair instead of renewing", async () => {
    const service = rotatingService(API, "refresh-1");
    const keychain = await keychainWith("access-1", "refresh-1");
    const lock = createPageLock();
    const main = createNativeTokenProvider({ store: keychain, lock });
    // The popover's first read answers "refresh-1", but the main window
    // renews and stores its pair before the popover gets to the lock.
    let lagging = true;
    const popoverView: SecureStore = {
      ...keychain,
      async get(key) {
        const value = await keychain.get(key);
        if (key === REFRESH_TOKEN_KEY && lagging) {
          lagging = false;
          await main.refresh();
        }
        return value;
      },
    };
    const popover = createNativeTokenProvider({ store: popoverView, lock });

    await expect(popover.refresh()).resolves.toEqual({ status: "adopted" });
    expect(service).toEqual({ presented: ["refresh-1"], ended: false });
    await expect(popover.getAccessToken()).resolves.toBe("access-2");
  });
});

describe("a failed renewal inside the desktop host", () => {
  let keychain: Map<string, string>;
  let failingCommands: Set<string>;
  let go: ReturnType<typeof vi.spyOn>;

  beforeEach(async () => {
    keychain = new Map();
    failingCommands = new Set();
    (globalThis as Scope).__VELMORA_HOST__ = {
      invoke: async (name: string, args: Record<string, string>) => {
        if (failingCommands.has(name)) throw new Error("keychain did not answer within 20 seconds");
        if (name === "keychain_get") return keychain.get(args.key!) ?? null;
        if (name === "keychain_set") return void keychain.set(args.key!, args.value!);
        if (name === "keychain_delete") return void keychain.delete(args.key!);
        if (name === "native_device_info") return null;
        throw new Error(`unknown command ${name}`);
      },
      facility: async () => null,
      listen: () => () => {},
    };
    go = vi.spyOn(signInNavigation, "go").mockImplementation(() => {});
    await storeNativeTokens("access-1", "refresh-1");
    saveSession({ access_token: "access-1", user, org });
    server.use(
      http.get(`${DEFAULT_HOST_SERVICE_BASE_URL}/timer`, ({ request }) =>
        request.headers.get("authorization") === "Bearer access-2"
          ? HttpResponse.json({ running: false })
          : HttpResponse.json({ error: "Token expired", code: "UNAUTHORIZED" }, { status: 401 }),
      ),
    );
  });
  afterEach(() => delete (globalThis as Scope).__VELMORA_HOST__);

  const onRenewal = (reply: () => Response) =>
    server.use(http.post(`${DEFAULT_HOST_SERVICE_BASE_URL}/auth/native/refresh`, reply));
  const refusal = (status: number, code: string) => () => HttpResponse.json({ error: code, message: "Refused", code }, { status });

  it.each([
    ["a 401 for the refresh token", refusal(401, "REFRESH_TOKEN_REUSED")],
    ["a bare 401", () => new HttpResponse(null, { status: 401 })],
    ["a refusal code under another status", refusal(400, "INVALID_REFRESH_TOKEN")],
  ])("%s ends the session: both tokens deleted and the sign-in page shown", async (_, reply) => {
    onRenewal(reply);
    await expect(apiRequest("/timer")).rejects.toThrow("Session expired");
    expect(keychain.size).toBe(0);
    expect(getSession()).toBeNull();
    expect(go).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["the network fails", () => onRenewal(() => HttpResponse.error())],
    ["the Service is unavailable (503)", () => onRenewal(() => new HttpResponse("busy", { status: 503 }))],
    ["the Service fails (500)", () => onRenewal(refusal(500, "INTERNAL"))],
    ["the reply is a web page, not a renewal", () => onRenewal(() => HttpResponse.html("<p>Sign in to the Wi-Fi</p>"))],
    ["the keychain does not answer the read", () => failingCommands.add("keychain_get")],
    ["the keychain does not store the new pair", () => {
      onRenewal(() => HttpResponse.json({ access_token: "access-2", refresh_token: "refresh-2", user, org }));
      failingCommands.add("keychain_set");
    }],
  ])("when %s the tokens and session are kept and the caller is told it is offline", async (_, arrange) => {
    arrange();
    const failure = await apiRequest("/timer").catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(OfflineError);
    expect(failure).toBeInstanceOf(TypeError);
    expect((failure as Error).message).toBe(OFFLINE_MESSAGE);
    expect(Object.fromEntries(keychain)).toEqual({ access_token: "access-1", refresh_token: "refresh-1" });
    expect(getSession()).not.toBeNull();
    expect(go).not.toHaveBeenCalled();
  });

  it("the next call after a renewal that could not be done renews again and goes on", async () => {
    let attempts = 0;
    onRenewal(() => {
      attempts += 1;
      return attempts === 1
        ? new HttpResponse(null, { status: 502 })
        : HttpResponse.json({ access_token: "access-2", refresh_token: "refresh-2", user, org });
    });
    await expect(apiRequest("/timer")).rejects.toBeInstanceOf(OfflineError);
    await expect(apiRequest("/timer")).resolves.toEqual({ running: false });
    expect(attempts).toBe(2);
    expect(Object.fromEntries(keychain)).toEqual({ access_token: "access-2", refresh_token: "refresh-2" });
  });
});

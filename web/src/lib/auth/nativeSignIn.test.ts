import { http, HttpResponse } from "msw";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { API, server, setupMswServer } from "../../test/msw";
import type { HostBridgeGlobal, HostEventMessage } from "../host/transport";
import {
  exchangeNativeCode,
  listenNativeAuthCallback,
  nativeSignInStartUrl,
  resumeNativeSignIn,
  startNativeSignIn,
  type NativeAuthCallback,
  type StartNativeSignInOptions,
} from "./nativeSignIn";
import { NATIVE_PENDING_KEY, PENDING_VALID_MS, isNativeSignInPending, writePendingSignIn } from "./pending";
import { base64Url, createProofKey } from "./proofKey";
import { callbackErrorText, clientKindFromUserAgent, insecureContextText } from "./signInTexts";

setupMswServer();

type Scope = typeof globalThis & Record<string, unknown>;

const USER = { id: "u1", name: "Mia Member", email: "member@demo.velmora.test" };
const ORG = { id: "o1", name: "Demo", role: "member", week_start_day: 1 };
const REPLY = { access_token: "at-1", refresh_token: "rt-1", user: USER, org: ORG };

beforeEach(() => localStorage.clear());
afterEach(() => {
  delete (globalThis as Scope).__VELMORA_HOST__;
});

describe("error texts", () => {
  it.each([
    ["registration_closed", "desktop", "No account yet. Register at velmora.example in your browser first."],
    ["registration_closed", "ios", "No account yet. Ask your organisation’s Velmora administrator for access."],
    ["registration_closed", "android", "No account yet. Ask your organisation’s Velmora administrator for access."],
    ["webmail", "desktop", expect.stringMatching(/^Only company email addresses can be used with Velmora Time\. .*gmail\.com/)],
    ["access_denied", "desktop", "Smartsheet sign-in failed. Please try again."],
    ["", "ios", "Smartsheet sign-in failed. Please try again."],
  ] as const)("%s from a %s client", (error, client, text) => {
    expect(callbackErrorText(error, client, "velmora.example")).toEqual(text);
  });

  it.each([
    ["Mozilla/5.0 (Linux; Android 14; Pixel 8)", "android"],
    ["Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X)", "ios"],
    ["Mozilla/5.0 (IPHONE)", "ios"],
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15", "desktop"],
  ])("client kind of %s is %s", (agent, kind) => {
    expect(clientKindFromUserAgent(agent)).toBe(kind);
  });
});

describe("proof key and start URL", () => {
  it("is a 43-character base64url verifier and the SHA-256 of it", async () => {
    const { verifier, challenge } = await createProofKey();
    expect(verifier).toMatch(/^[A-Za-z0-9_-]{43}$/);
    const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(verifier));
    expect(challenge).toBe(base64Url(new Uint8Array(digest)));
    expect(challenge).toHaveLength(43);
  });

  it("fails with the packaging-bug text without a secure digest", async () => {
    const noSubtle = { getRandomValues: (a: Uint8Array) => a } as unknown as Crypto;
    await expect(createProofKey(noSubtle)).rejects.toThrow(insecureContextText(location.origin));
    await expect(createProofKey({} as Crypto)).rejects.toThrow("Secure random number generation is unavailable");
  });

  it("asks for region, client and challenge in that order", () => {
    expect(nativeSignInStartUrl("https://svc.example/api", "desktop", "ch_1-x")).toBe(
      "https://svc.example/api/auth/smartsheet/start?region=us&client=desktop&app_challenge=ch_1-x",
    );
  });
});

describe("the pending record", () => {
  const record = (createdAt: number) => ({ base: API, verifier: "v".repeat(43), createdAt });

  it("is valid for exactly 600 000 ms; an older or malformed one is removed when read", () => {
    writePendingSignIn(record(1_000));
    expect(isNativeSignInPending(1_000 + PENDING_VALID_MS)).toBe(true);
    expect(isNativeSignInPending(1_000 + PENDING_VALID_MS + 1)).toBe(false);
    expect(localStorage.getItem(NATIVE_PENDING_KEY)).toBeNull();

    localStorage.setItem(NATIVE_PENDING_KEY, JSON.stringify({ base: API, verifier: 7, createdAt: 1 }));
    expect(isNativeSignInPending(2)).toBe(false);
    expect(localStorage.getItem(NATIVE_PENDING_KEY)).toBeNull();
  });

  it("an expired record makes a late callback do nothing", async () => {
    writePendingSignIn(record(0));
    const exchange = vi.fn();
    await expect(resumeNativeSignIn({ code: "late", error: null }, { now: 600_001, exchange })).resolves.toBe(false);
    expect(exchange).not.toHaveBeenCalled();
  });

  it("resume exchanges with the stored base and verifier, stores tokens and saves the session", async () => {
    writePendingSignIn(record(Date.now()));
    const exchange = vi.fn(async () => ({ ...REPLY, org: { id: "o1", name: "Demo", role: "member" as const } }));
    const storeTokens = vi.fn(async () => {});
    const saveSession = vi.fn();
    await expect(resumeNativeSignIn({ code: "c1", error: null }, { exchange, storeTokens, saveSession })).resolves.toBe(true);
    expect(exchange).toHaveBeenCalledWith(API, "c1", "v".repeat(43));
    expect(storeTokens).toHaveBeenCalledWith("at-1", "rt-1");
    expect(saveSession).toHaveBeenCalledWith(expect.objectContaining({ access_token: "at-1", user: USER }));
    expect(isNativeSignInPending()).toBe(false);
  });

  it("resume without a code waits; with an error it drops the record and throws the text", async () => {
    writePendingSignIn(record(Date.now()));
    await expect(resumeNativeSignIn({ code: null, error: null })).resolves.toBe(false);
    expect(isNativeSignInPending()).toBe(true);
    await expect(resumeNativeSignIn({ code: null, error: "registration_closed" }, { client: "ios" })).rejects.toThrow(
      "No account yet. Ask your organisation’s Velmora administrator for access.",
    );
    expect(isNativeSignInPending()).toBe(false);
  });
});

describe("exchangeNativeCode", () => {
  it("posts the code, verifier and installation id and converts the organisation", async () => {
    let body: unknown;
    server.use(
      http.post(`${API}/auth/native/exchange`, async ({ request }) => {
        body = await request.json();
        return HttpResponse.json(REPLY);
      }),
    );
    const reply = await exchangeNativeCode(API, "code-1", "verifier-1");
    expect(body).toEqual({ code: "code-1", code_verifier: "verifier-1", installation_id: expect.stringMatching(/^[0-9a-f-]{36}$/) });
    expect(reply.org).toEqual({ id: "o1", name: "Demo", role: "member", weekStartDay: 1 });
  });

  it.each([
    ["the Service's error text", 400, { error: "The sign-in code has expired. Please sign in again." }, "The sign-in code has expired. Please sign in again."],
    ["the status when the error is not a string", 502, { error: { nested: true } }, "Sign-in failed (502)."],
    ["the status when the body is not JSON", 500, "oops", "Sign-in failed (500)."],
  ])("a failure gives %s", async (_, status, reply, text) => {
    server.use(
      http.post(`${API}/auth/native/exchange`, () =>
        typeof reply === "string" ? new HttpResponse(reply, { status }) : HttpResponse.json(reply, { status }),
      ),
    );
    await expect(exchangeNativeCode(API, "c", "v")).rejects.toThrow(text);
  });
});

// A flow with every step replaced, and the callbacks it heard.
function flow(overrides: Partial<StartNativeSignInOptions> = {}) {
  let handler: ((c: NativeAuthCallback) => void | Promise<void>) | undefined;
  const unlisten = vi.fn();
  const result = {
    errors: [] as string[],
    successes: 0,
    opened: [] as string[],
    unlisten,
    exchange: vi.fn(async () => ({ ...REPLY, org: { id: "o1", name: "Demo", role: "member" as const } })),
    storeTokens: vi.fn(async () => {}),
    saveSession: vi.fn(),
    deliver: (c: NativeAuthCallback) => handler!(c),
  };
  const options: StartNativeSignInOptions = {
    base: API,
    client: "desktop",
    openUrl: async (url) => {
      result.opened.push(url);
    },
    listen: async (h) => {
      handler = h;
      return unlisten;
    },
    onSuccess: () => (result.successes += 1),
    onError: (text) => result.errors.push(text),
    exchange: result.exchange,
    storeTokens: result.storeTokens,
    saveSession: result.saveSession,
    ...overrides,
  };
  return { result, run: () => startNativeSignIn(options) };
}

describe("startNativeSignIn", () => {
  it("opens the start URL with the challenge, then finishes once on the first code", async () => {
    const { result, run } = flow();
    await run();
    expect(result.opened).toHaveLength(1);
    expect(result.opened[0]).toMatch(new RegExp(`^${API}/auth/smartsheet/start\\?region=us&client=desktop&app_challenge=[A-Za-z0-9_-]{43}$`));
    expect(isNativeSignInPending()).toBe(true);

    await Promise.all([result.deliver({ code: "first", error: null }), result.deliver({ code: "second", error: null })]);
    expect(result.exchange).toHaveBeenCalledTimes(1);
    expect(result.exchange).toHaveBeenCalledWith(API, "first", expect.stringMatching(/^[A-Za-z0-9_-]{43}$/));
    expect(result.storeTokens).toHaveBeenCalledWith("at-1", "rt-1");
    expect(result.saveSession).toHaveBeenCalledTimes(1);
    expect(result.successes).toBe(1);
    expect(result.unlisten).toHaveBeenCalled();
    expect(isNativeSignInPending()).toBe(false);
  });

  it("ignores callbacks without a code or error and reports an error callback's text", async () => {
    const { result, run } = flow();
    await run();
    await result.deliver({ code: null, error: null });
    expect(result.errors).toEqual([]);
    await result.deliver({ code: null, error: "registration_closed" });
    await result.deliver({ code: "late", error: null });
    expect(result.errors).toEqual(["No account yet. Register at 127.0.0.1:8787 in your browser first."]);
    expect(result.exchange).not.toHaveBeenCalled();
    expect(isNativeSignInPending()).toBe(false);
  });

  it("reports the failure's message, or the fixed text for a non-error, and drops the record", async () => {
    const failing = flow({ exchange: vi.fn(async () => Promise.reject(new Error("Sign-in failed (503)."))) });
    await failing.run();
    await failing.result.deliver({ code: "c", error: null });
    expect(failing.result.errors).toEqual(["Sign-in failed (503)."]);
    expect(isNativeSignInPending()).toBe(false);

    const odd = flow({ storeTokens: vi.fn(async () => Promise.reject("keychain string")) });
    await odd.run();
    await odd.result.deliver({ code: "c", error: null });
    expect(odd.result.errors).toEqual(["Smartsheet sign-in failed. Please try again."]);
    expect(odd.result.saveSession).not.toHaveBeenCalled();
  });

  it("a browser that cannot be opened fails the attempt, unless a callback won first", async () => {
    const { result, run } = flow({ openUrl: async () => Promise.reject(new Error("no browser")) });
    await run();
    expect(result.errors).toEqual(["Could not open the browser to sign in. Please try again."]);
    expect(isNativeSignInPending()).toBe(false);

    let deliverEarly: ((c: NativeAuthCallback) => void | Promise<void>) | undefined;
    const raced = flow({
      listen: async (h) => {
        deliverEarly = h;
        return () => {};
      },
      openUrl: async () => {
        await deliverEarly!({ code: "fast", error: null });
        throw new Error("launcher gave up");
      },
    });
    await raced.run();
    expect(raced.result.successes).toBe(1);
    expect(raced.result.errors).toEqual([]);
  });

  it("cancellation stops listening but keeps the pending record; an early one opens nothing", async () => {
    const controller = new AbortController();
    const { result, run } = flow({ signal: controller.signal });
    await run();
    controller.abort();
    expect(result.unlisten).toHaveBeenCalled();
    await result.deliver({ code: "after-cancel", error: null });
    expect(result.exchange).not.toHaveBeenCalled();
    expect(isNativeSignInPending()).toBe(true);

    const early = flow({ signal: AbortSignal.abort() });
    await early.run();
    expect(early.result.opened).toEqual([]);
  });
});

describe("listenNativeAuthCallback", () => {
  function installHost(pending: unknown[] | Error = []) {
    const handlers = new Set<(m: HostEventMessage) => void>();
    const invoke = vi.fn(async (name: string) => {
      if (name !== "take_pending_native_events" || pending instanceof Error) throw new Error(`unknown command: ${name}`);
      return pending.splice(0);
    });
    const bridge: HostBridgeGlobal = {
      invoke,
      facility: vi.fn(async () => null),
      listen: (_event, handler) => {
        handlers.add(handler);
        return () => handlers.delete(handler);
      },
    };
    (globalThis as Scope).__VELMORA_HOST__ = bridge;
    return { emit: (payload: unknown) => handlers.forEach((h) => h({ event: "native-auth-callback", payload })), handlers, invoke };
  }

  it("on the desktop passes payloads one at a time, never overlapping", async () => {
    const host = installHost();
    const seen: string[] = [];
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const unlisten = await listenNativeAuthCallback(async (c) => {
      seen.push(`start ${c.code}`);
      if (c.code === "a") await gate;
      seen.push(`end ${c.code}`);
    }, "desktop");
    host.emit({ code: "a", error: null });
    host.emit({ code: "b", error: null });
    await vi.waitFor(() => expect(seen).toEqual(["start a"]));
    release();
    await vi.waitFor(() => expect(seen).toEqual(["start a", "end a", "start b", "end b"]));
    expect(host.invoke).not.toHaveBeenCalled();
    unlisten();
    expect(host.handlers.size).toBe(0);
  });

  it("on a phone drains the shell's queue at once and on each event, falling back to the payload", async () => {
    const host = installHost([{ type: "timer-stop-requested" }, { type: "native-auth-callback", code: "queued", error: null }]);
    const seen: NativeAuthCallback[] = [];
    await listenNativeAuthCallback((c) => void seen.push(c), "ios");
    await vi.waitFor(() => expect(seen).toEqual([{ code: "queued", error: null }]));
    expect(host.invoke).toHaveBeenCalledWith("take_pending_native_events", {});

    const failing = installHost(new Error("gone"));
    const fallback: NativeAuthCallback[] = [];
    await listenNativeAuthCallback((c) => void fallback.push(c), "android");
    failing.emit({ code: null, error: "webmail" });
    await vi.waitFor(() => expect(fallback).toEqual([{ code: null, error: "webmail" }]));
  });
});

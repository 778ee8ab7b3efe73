import { http, HttpResponse } from "msw";
import { ApiError, apiRequest, OfflineError, requestAndNotify, signInNavigation } from "./client";
import { getMe } from "./auth";
import { apiErrorFromReply } from "./errors";
import { clearSession, getSession } from "../session/session";
import { TIME_ENTRIES_CHANGED_EVENT } from "../timeEntriesSignal";
import { API, server, setupMswServer } from "../../test/msw";
import { org, signIn, user } from "../../test/fixtures";

setupMswServer();

let go: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  localStorage.clear();
  go = vi.spyOn(signInNavigation, "go").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const refreshReply = (token: string) =>
  HttpResponse.json({ access_token: token, user, org: { id: org.id, name: org.name, role: "admin", week_start_day: 7 } });

describe("apiRequest", () => {
  it("sends the bearer token and a JSON content type with a body, and returns the parsed reply", async () => {
    signIn("token-1");
    let seen: Headers | undefined;
    server.use(
      http.post(`${API}/things`, async ({ request }) => {
        seen = request.headers;
        return HttpResponse.json({ ok: await request.json() });
      }),
    );
    await expect(apiRequest("/things", { method: "POST", body: '{"a":1}' })).resolves.toEqual({ ok: { a: 1 } });
    expect(seen?.get("authorization")).toBe("Bearer token-1");
    expect(seen?.get("content-type")).toBe("application/json");
  });

  it("shares one renewal between calls that meet 401 together, and each retries once with the new token", async () => {
    signIn("stale");
    let refreshes = 0;
    let releaseRefresh!: () => void;
    const refreshGate = new Promise<void>((resolve) => (releaseRefresh = resolve));
    server.use(
      http.post(`${API}/auth/refresh`, async ({ request }) => {
        refreshes += 1;
        expect(request.headers.get("authorization")).toBeNull();
        await refreshGate;
        return refreshReply("fresh");
      }),
      http.get(`${API}/items/:n`, ({ request, params }) =>
        request.headers.get("authorization") === "Bearer fresh"
          ? HttpResponse.json({ n: params.n })
          : HttpResponse.json({ error: "unauthorised" }, { status: 401 }),
      ),
    );
    const calls = [apiRequest("/items/1"), apiRequest("/items/2"), apiRequest("/items/3")];
    await vi.waitFor(() => expect(refreshes).toBe(1));
    releaseRefresh();
    await expect(Promise.all(calls)).resolves.toEqual([{ n: "1" }, { n: "2" }, { n: "3" }]);
    expect(refreshes).toBe(1);
    expect(getSession()?.accessToken).toBe("fresh");
    // The renewal reply's snake_case week start becomes the stored organisation's.
    expect(getSession()?.org.weekStartDay).toBe(7);
  });

  it("throws the second 401 as an ApiError and keeps the user signed in", async () => {
    signIn("stale");
    let refreshes = 0;
    server.use(
      http.post(`${API}/auth/refresh`, () => {
        refreshes += 1;
        return refreshReply("fresh");
      }),
      http.get(`${API}/locked`, () => HttpResponse.json({ error: "forbidden_here" }, { status: 401 })),
    );
    const failure = await apiRequest("/locked").catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(ApiError);
    expect(failure).toMatchObject({ status: 401, message: "forbidden_here" });
    expect(refreshes).toBe(1);
    expect(getSession()).not.toBeNull();
    expect(go).not.toHaveBeenCalled();
  });

  it.each([
    ["the renewal is refused", () => HttpResponse.json({ error: "no cookie" }, { status: 401 })],
    ["the renewal names a refusal code", () => HttpResponse.json({ error: "No session", code: "NO_SESSION" }, { status: 400 })],
  ])("ends the session and goes to sign-in when %s", async (_, refresh) => {
    signIn("stale");
    server.use(
      http.post(`${API}/auth/refresh`, refresh),
      http.get(`${API}/me-only`, () => new HttpResponse(null, { status: 401 })),
    );
    await expect(apiRequest("/me-only")).rejects.toThrow("Session expired");
    expect(getSession()).toBeNull();
    expect(go).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["the renewal reply is malformed", () => HttpResponse.json({ access_token: "x", user: { id: 5 } })],
    ["the renewal fails on the network", () => HttpResponse.error()],
    ["the Service fails the renewal", () => new HttpResponse(null, { status: 503 })],
  ])("keeps the session and reports being offline when %s", async (_, refresh) => {
    signIn("stale");
    server.use(
      http.post(`${API}/auth/refresh`, refresh),
      http.get(`${API}/me-only`, () => new HttpResponse(null, { status: 401 })),
    );
    await expect(apiRequest("/me-only")).rejects.toBeInstanceOf(OfflineError);
    expect(getSession()?.accessToken).toBe("stale");
    expect(go).not.toHaveBeenCalled();
  });

  it("does not try to renew without a session", async () => {
    let refreshes = 0;
    server.use(
      http.post(`${API}/auth/refresh`, () => {
        refreshes += 1;
        return refreshReply("fresh");
      }),
      http.get(`${API}/x`, () => new HttpResponse(null, { status: 401 })),
    );
    await expect(apiRequest("/x")).rejects.toThrow("Session expired");
    expect(refreshes).toBe(0);
  });

  it.each([
    ["a list message drops empty items", 422, "Unprocessable Entity", { message: ["Name is required", "", "Rate must be positive"] }, "Name is required; Rate must be positive", undefined],
    ["error and message: message shown, error is the code", 409, "Conflict", { error: "entry_locked", message: "This week is locked." }, "This week is locked.", "entry_locked"],
    ["only error: it is the message and there is no code", 400, "Bad Request", { error: "Project is archived" }, "Project is archived", undefined],
    ["an explicit code wins", 400, "Bad Request", { error: "bad", message: "Bad input", code: "invalid_input" }, "Bad input", "invalid_input"],
    ["a null message falls back to error", 400, "Bad Request", { message: null, error: "Nope" }, "Nope", undefined],
    ["an object message gives its message", 400, "Bad Request", { message: { message: "Inner text" } }, "Inner text", undefined],
    ["an object without texts gives its JSON", 400, "Bad Request", { message: { field: 1 } }, '{"field":1}', undefined],
    ["a list of only empty texts uses the status text", 400, "Bad Request", { message: ["", ""] }, "Bad Request", undefined],
    ["a numeric message uses the status text", 418, " Teapot ", { message: 42 }, "Teapot", undefined],
  ])("error reply: %s", async (_, status, statusText, body, message, code) => {
    signIn();
    server.use(http.get(`${API}/fail`, () => HttpResponse.json(body, { status, statusText })));
    const failure = (await apiRequest("/fail").catch((e: unknown) => e)) as ApiError;
    expect(failure).toBeInstanceOf(ApiError);
    expect(failure.name).toBe("ApiError");
    expect({ status: failure.status, message: failure.message, code: failure.code }).toEqual({ status, message, code });
    expect(failure.details).toEqual(body);
  });

  it("a 503 with no status text and a non-JSON body gives the HTTP fallback", () => {
    // The mock server always fills in a status text, so the reply is built directly.
    const failure = apiErrorFromReply(503, "", "<h1>oops</h1>");
    expect(failure).toMatchObject({ status: 503, message: "Request failed (HTTP 503)", body: { error: "" }, code: undefined });
  });

  it("refuses a success reply that is not JSON, and returns nothing for 204", async () => {
    signIn();
    server.use(
      http.get(`${API}/page`, () => HttpResponse.html("<!doctype html><p>app</p>")),
      http.delete(`${API}/thing`, () => new HttpResponse(null, { status: 204 })),
    );
    await expect(apiRequest("/page")).rejects.toThrow("API returned non-JSON response (misrouted request?)");
    await expect(apiRequest("/thing", { method: "DELETE" })).resolves.toBeUndefined();
  });

  it("passes a network failure through and keeps the session", async () => {
    signIn();
    server.use(http.get(`${API}/net`, () => HttpResponse.error()));
    await expect(apiRequest("/net")).rejects.toThrow(TypeError);
    expect(getSession()).not.toBeNull();
  });
});

describe("requestAndNotify", () => {
  it("raises the time-entries signal only after a success", async () => {
    signIn();
    server.use(
      http.post(`${API}/time-entries/timer/stop`, () => HttpResponse.json({ id: "e1" })),
      http.post(`${API}/time-entries/timer/start`, () => HttpResponse.json({ error: "Already running" }, { status: 409 })),
    );
    const heard = vi.fn();
    window.addEventListener(TIME_ENTRIES_CHANGED_EVENT, heard);
    await requestAndNotify("/time-entries/timer/stop", { method: "POST", body: "{}" });
    await expect(requestAndNotify("/time-entries/timer/start", { method: "POST", body: "{}" })).rejects.toThrow("Already running");
    window.removeEventListener(TIME_ENTRIES_CHANGED_EVENT, heard);
    expect(heard).toHaveBeenCalledTimes(1);
  });
});

describe("getMe", () => {
  it("shares the pending call, forgets a failure, and is emptied by clearSession", async () => {
    signIn();
    let calls = 0;
    let fail = true;
    server.use(
      http.get(`${API}/auth/me`, () => {
        calls += 1;
        return fail ? HttpResponse.json({ error: "boom" }, { status: 500 }) : HttpResponse.json({ isPlatformAdmin: true });
      }),
    );
    await expect(getMe()).rejects.toThrow("boom");
    fail = false;
    const [a, b] = await Promise.all([getMe(), getMe()]);
    expect(a).toEqual({ isPlatformAdmin: true });
    expect(b).toBe(a);
    expect(calls).toBe(2);
    clearSession();
    signIn();
    await getMe();
    expect(calls).toBe(3);
  });
});

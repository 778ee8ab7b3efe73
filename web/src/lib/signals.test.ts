import { http, HttpResponse } from "msw";
import { closeTimeEntriesChannel, notifyTimeEntriesChanged, onTimeEntriesChanged, TIME_ENTRIES_CHANNEL } from "./timeEntriesSignal";
import { fetchClientSummary, invalidateClientSummary, peekClientSummary } from "./api/clientSummary";
import { newIdempotencyKey } from "./idempotency";
import { clearSession } from "./session/session";
import { API, server, setupMswServer } from "../test/msw";
import { signIn, user } from "../test/fixtures";

setupMswServer();

afterEach(() => {
  clearSession();
  closeTimeEntriesChannel();
});

describe("time-entries change signal", () => {
  it("reaches listeners in this window and, through the channel, in other windows", async () => {
    const here = vi.fn();
    const stop = onTimeEntriesChanged(here);
    const otherWindow = new BroadcastChannel(TIME_ENTRIES_CHANNEL);
    const elsewhere = vi.fn();
    otherWindow.onmessage = elsewhere;

    notifyTimeEntriesChanged();
    expect(here).toHaveBeenCalledTimes(1);
    await vi.waitFor(() => expect(elsewhere).toHaveBeenCalledTimes(1));

    // A message from another window raises the event here.
    otherWindow.postMessage("");
    await vi.waitFor(() => expect(here).toHaveBeenCalledTimes(2));
    stop();
    otherWindow.close();
  });
});

describe("client summary cache", () => {
  const summary = (name: string) => [
    { clientId: "c1", name, isActive: true, activeProjectCount: 1, invoiceableAuthoritative: false, uninvoicedByCurrency: [], sentUnpaidByCurrency: [], sentUnpaidInvoiceCount: 0 },
  ];

  it("shares one call per user, serves it for 30 s, and starts afresh for another user, a forced read or after an edit", async () => {
    let calls = 0;
    server.use(http.get(`${API}/clients/summary`, () => HttpResponse.json(summary(`v${++calls}`))));
    signIn();
    const [a, b] = await Promise.all([fetchClientSummary(), fetchClientSummary()]);
    expect(a).toBe(b);
    expect(calls).toBe(1);
    expect(peekClientSummary()?.[0]?.name).toBe("v1");
    await fetchClientSummary();
    expect(calls).toBe(1);
    await fetchClientSummary(true);
    expect(calls).toBe(2);
    invalidateClientSummary();
    expect(peekClientSummary()).toBeUndefined();
    await fetchClientSummary();
    expect(calls).toBe(3);

    localStorage.setItem("ov_user", JSON.stringify({ ...user, id: "someone-else" }));
    expect(peekClientSummary()).toBeUndefined();
    await fetchClientSummary();
    expect(calls).toBe(4);
    clearSession();
    expect(peekClientSummary()).toBeUndefined();
  });

  it("accepts a summary without the money figures, as people who may not see money get it", async () => {
    server.use(
      http.get(`${API}/clients/summary`, () =>
        HttpResponse.json([{ clientId: "c1", name: "Acme", isActive: true, activeProjectCount: 2 }]),
      ),
    );
    signIn();
    const [acme] = await fetchClientSummary();
    expect(acme).toMatchObject({ name: "Acme", activeProjectCount: 2 });
    expect(acme?.uninvoicedByCurrency).toBeUndefined();
  });

  it("rejects a malformed reply instead of caching it", async () => {
    server.use(http.get(`${API}/clients/summary`, () => HttpResponse.json([{ clientId: 5 }])));
    signIn();
    await expect(fetchClientSummary()).rejects.toThrow();
    expect(peekClientSummary()).toBeUndefined();
  });
});

describe("newIdempotencyKey", () => {
  it("is a version-4 UUID, and falls back to the fixed prefix without a UUID generator", () => {
    expect(newIdempotencyKey()).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    Object.defineProperty(globalThis.crypto, "randomUUID", { value: undefined, configurable: true });
    try {
      expect(newIdempotencyKey()).toMatch(/^00000000-0000-4000-8000-[0-9a-f]{12}$/);
    } finally {
      delete (globalThis.crypto as unknown as Record<string, unknown>).randomUUID;
    }
    expect(typeof globalThis.crypto.randomUUID).toBe("function");
  });
});

import { act, renderHook, waitFor } from "@testing-library/react";
import { useCompanionUpdater, type CompanionUpdaterOptions } from "./useCompanionUpdater";
import { UPDATE_CHECK_INTERVAL_MS, UPDATE_SNOOZE_MS } from "./updaterState";
import { UPDATE_STORAGE_KEYS } from "./updaterStorage";
import { installFakeUpdater, removeFakeUpdater, spyConsole, type FakeUpdater } from "./updaterTestKit";

const HOUR = 3_600_000;

let fake: FakeUpdater;

beforeEach(() => {
  localStorage.clear();
  // Timers and the date are faked so hours can pass; they still move with
  // real time so the library's waits keep working.
  vi.useFakeTimers({
    now: Date.UTC(2026, 11, 16, 9, 0, 0),
    shouldAdvanceTime: true,
    toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"],
  });
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  removeFakeUpdater();
});

function mount(options: CompanionUpdaterOptions = {}) {
  return renderHook(() => useCompanionUpdater({ supported: true, ...options }));
}

async function pass(ms: number) {
  await act(() => vi.advanceTimersByTimeAsync(ms));
}

const stored = (key: string) => localStorage.getItem(key);

/** A stored moment, checked to lie between two readings of the clock. */
function expectStoredBetween(key: string, from: number, to: number) {
  const value = Number(stored(key));
  expect(value).toBeGreaterThanOrEqual(from);
  expect(value).toBeLessThanOrEqual(to);
}

describe("checking", () => {
  it.each([
    ["the host's own target on this system", undefined, {}],
    ["a named target", "macos-universal", { target: "macos-universal" }],
    ["explicitly the host's own", null, {}],
  ])("checks at once when never checked, asking for %s, remembers when, and asks", async (_name, target, args) => {
    fake = installFakeUpdater({ version: "1.5.0" });
    const { result } = mount({ target, clock: () => 1_234_567 });
    await waitFor(() => expect(result.current.state).toEqual({ kind: "available", version: "1.5.0" }));
    expect(result.current.promptOpen).toBe(true);
    expect(fake.checks).toEqual([args]);
    expect(stored(UPDATE_STORAGE_KEYS.lastCheck)).toBe("1234567");
  });

  it("leaves a check 30 minutes old alone until the hourly one", async () => {
    fake = installFakeUpdater(null);
    localStorage.setItem(UPDATE_STORAGE_KEYS.lastCheck, String(Date.now() - HOUR / 2));
    const { result } = mount();
    await pass(HOUR / 2);
    expect(fake.checks).toHaveLength(0);
    await pass(HOUR / 2);
    const hourlyAt = Date.now();
    await waitFor(() => expect(fake.checks).toHaveLength(1));
    await waitFor(() => expect(result.current.state.kind).toBe("idle"));
    expectStoredBetween(UPDATE_STORAGE_KEYS.lastCheck, hourlyAt - 1000, Date.now());
  });

  it("keeps a failed check out of sight and leaves the last check time alone", async () => {
    const debug = spyConsole("debug");
    fake = installFakeUpdater(new Error("manifest could not be fetched"));
    const { result } = mount();
    await waitFor(() => expect(debug).toHaveBeenCalledWith("[updater] check failed", expect.any(Error)));
    expect(result.current.state).toEqual({ kind: "idle" });
    expect(result.current.promptOpen).toBe(false);
    expect(stored(UPDATE_STORAGE_KEYS.lastCheck)).toBeNull();
  });

  it("never checks where updates are not supported", async () => {
    fake = installFakeUpdater({ version: "1.5.0" });
    mount({ supported: false });
    await pass(2 * HOUR);
    expect(fake.checks).toHaveLength(0);
  });

  it("asks again after Not now at the next hourly check", async () => {
    fake = installFakeUpdater({ version: "1.5.0" });
    const { result } = mount();
    await waitFor(() => expect(result.current.promptOpen).toBe(true));
    act(() => result.current.dismiss());
    expect(result.current.promptOpen).toBe(false);
    expect(result.current.state).toEqual({ kind: "idle" });
    expect(stored(UPDATE_STORAGE_KEYS.autoAt)).toBeNull();
    await pass(UPDATE_CHECK_INTERVAL_MS);
    await waitFor(() => expect(result.current.promptOpen).toBe(true));
    expect(fake.checks).toHaveLength(2);
  });
});

describe("installing", () => {
  it("installs at once when a snooze ran out, follows this window's progress, and restarts", async () => {
    fake = installFakeUpdater({ version: "1.5.0" });
    localStorage.setItem(UPDATE_STORAGE_KEYS.autoAt, String(Date.now() - 2 * HOUR));
    const { result } = mount();
    await waitFor(() => expect(fake.installing()).toBe(true));
    expect(result.current.promptOpen).toBe(false);
    expect(stored(UPDATE_STORAGE_KEYS.autoAt)).toBeNull();
    expect(result.current.state).toEqual({ kind: "downloading", version: "1.5.0", downloaded: 0, contentLength: 0 });

    // Another window's download that was already under way is not ours.
    act(() => fake.report("Progress", { chunkLength: 999 }, "main"));
    act(() => fake.report("Started", { contentLength: 200 }));
    act(() => fake.report("Progress", { chunkLength: 50 }));
    act(() => fake.report("Progress", { chunkLength: 7 }, "main"));
    expect(result.current.state).toEqual({ kind: "downloading", version: "1.5.0", downloaded: 50, contentLength: 200 });

    // No check while installing: it would offer what is being installed.
    await pass(UPDATE_CHECK_INTERVAL_MS);
    expect(fake.checks).toHaveLength(1);

    act(() => fake.report("Finished"));
    expect(fake.restarts()).toBe(0);
    act(() => fake.finishInstall());
    await waitFor(() => expect(fake.restarts()).toBe(1));
    expect(fake.host.listenerCount()).toBe(0);
  });

  it("waits for a snooze that has two hours to go, without asking", async () => {
    fake = installFakeUpdater({ version: "1.5.0" });
    localStorage.setItem(UPDATE_STORAGE_KEYS.autoAt, String(Date.now() + 2 * HOUR));
    const { result } = mount();
    await waitFor(() => expect(result.current.state.kind).toBe("available"));
    expect(result.current.promptOpen).toBe(false);
    await pass(2 * HOUR - 60_000);
    expect(fake.installs()).toBe(0);
    await pass(60_000);
    await waitFor(() => expect(fake.installs()).toBe(1));
  });

  it("Later remembers ten hours from now and installs then, once", async () => {
    fake = installFakeUpdater({ version: "1.5.0" });
    const { result } = mount();
    await waitFor(() => expect(result.current.promptOpen).toBe(true));
    const before = Date.now();
    act(() => result.current.snooze());
    expect(result.current.promptOpen).toBe(false);
    expectStoredBetween(UPDATE_STORAGE_KEYS.autoAt, before + UPDATE_SNOOZE_MS, Date.now() + UPDATE_SNOOZE_MS);
    for (let hour = 1; hour < 10; hour += 1) await pass(HOUR);
    expect(fake.installs()).toBe(0);
    expect(result.current.promptOpen).toBe(false);
    await pass(HOUR);
    await waitFor(() => expect(fake.installs()).toBe(1));
  });

  it("shows a failed installation with its text, and a second try can succeed", async () => {
    const error = spyConsole("error");
    fake = installFakeUpdater({ version: "1.5.0" });
    const { result } = mount();
    await waitFor(() => expect(result.current.promptOpen).toBe(true));
    act(() => result.current.install());
    await waitFor(() => expect(fake.installing()).toBe(true));
    act(() => fake.failInstall("signature does not verify"));
    await waitFor(() => expect(result.current.state).toEqual({ kind: "error", message: "Update failed to install.", version: "1.5.0" }));
    expect(error).toHaveBeenCalledWith("[updater] install failed", expect.any(Error));
    expect(fake.restarts()).toBe(0);

    act(() => result.current.install());
    await waitFor(() => expect(fake.installing()).toBe(true));
    act(() => fake.finishInstall());
    await waitFor(() => expect(fake.restarts()).toBe(1));
  });

  it("closing the prompt mid-download only hides it", async () => {
    fake = installFakeUpdater({ version: "1.5.0" });
    const { result } = mount();
    await waitFor(() => expect(result.current.promptOpen).toBe(true));
    act(() => result.current.install());
    await waitFor(() => expect(fake.installing()).toBe(true));
    act(() => result.current.dismiss());
    expect(result.current.promptOpen).toBe(false);
    expect(result.current.state.kind).toBe("downloading");
  });
});

describe("a withdrawn update", () => {
  it("is no longer offered once a check finds none, and its snoozed install is cancelled", async () => {
    fake = installFakeUpdater({ version: "1.5.0" });
    const { result } = mount();
    await waitFor(() => expect(result.current.promptOpen).toBe(true));

    // Withdrawn while the prompt is open: the prompt goes with it.
    fake.offer(null);
    await pass(HOUR);
    await waitFor(() => expect(fake.checks).toHaveLength(2));
    await waitFor(() => expect(result.current.state).toEqual({ kind: "idle" }));
    expect(result.current.promptOpen).toBe(false);

    // Published again and snoozed, then withdrawn before the snooze runs out.
    fake.offer({ version: "1.5.0" });
    await pass(HOUR);
    await waitFor(() => expect(result.current.promptOpen).toBe(true));
    act(() => result.current.snooze());
    fake.offer(null);
    await pass(HOUR);
    await waitFor(() => expect(fake.checks).toHaveLength(4));
    await waitFor(() => expect(result.current.state).toEqual({ kind: "idle" }));
    expect(stored(UPDATE_STORAGE_KEYS.autoAt)).toBeNull();
    await pass(UPDATE_SNOOZE_MS);
    expect(fake.installs()).toBe(0);
    expect(result.current.promptOpen).toBe(false);
  });

  it("after a failed check waits for one that finds it again, which keeps the snooze", async () => {
    spyConsole("debug");
    fake = installFakeUpdater({ version: "1.5.0" });
    localStorage.setItem(UPDATE_STORAGE_KEYS.autoAt, String(Date.now() + 90 * 60_000));
    const { result } = mount();
    await waitFor(() => expect(result.current.state.kind).toBe("available"));

    // The host dropped what it found when its check failed: nothing to install at the snooze time.
    fake.offer(new Error("manifest could not be fetched"));
    await pass(HOUR);
    await waitFor(() => expect(result.current.state).toEqual({ kind: "idle" }));
    await pass(HOUR / 2);
    expect(fake.installs()).toBe(0);
    expect(stored(UPDATE_STORAGE_KEYS.autoAt)).not.toBeNull();

    // Found again after the snooze time: it installs without asking.
    fake.offer({ version: "1.5.0" });
    await pass(HOUR / 2);
    await waitFor(() => expect(fake.installs()).toBe(1));
    expect(result.current.promptOpen).toBe(false);
  });
});

describe("after unmount", () => {
  it("drops a late check result", async () => {
    fake = installFakeUpdater({ version: "1.5.0" });
    let answer!: (value: { version: string }) => void;
    fake.host.facility.mockImplementationOnce(() => new Promise<{ version: string }>((resolve) => (answer = resolve)));
    const { unmount } = mount();
    await waitFor(() => expect(fake.host.facility).toHaveBeenCalledWith("updater.check", {}));
    unmount();
    answer({ version: "1.5.0" });
    await pass(10);
    expect(stored(UPDATE_STORAGE_KEYS.lastCheck)).toBeNull();
  });

  it("cancels a scheduled install and stops checking", async () => {
    fake = installFakeUpdater({ version: "1.5.0" });
    localStorage.setItem(UPDATE_STORAGE_KEYS.autoAt, String(Date.now() + HOUR / 2));
    const { result, unmount } = mount();
    await waitFor(() => expect(result.current.state.kind).toBe("available"));
    unmount();
    await pass(2 * HOUR);
    expect(fake.installs()).toBe(0);
    expect(fake.checks).toHaveLength(1);
  });

  it("releases the progress subscription, also one that completes after unmount", async () => {
    fake = installFakeUpdater({ version: "1.5.0" });
    const bridge = (globalThis as unknown as { __VELMORA_HOST__: { listen: () => unknown } }).__VELMORA_HOST__;
    const listen = vi.spyOn(bridge, "listen");
    const { result, unmount } = mount();
    await waitFor(() => expect(result.current.promptOpen).toBe(true));
    // The subscription is still on its way when the view goes.
    act(() => {
      result.current.install();
      unmount();
    });
    await waitFor(() => expect(fake.installing()).toBe(true));
    expect(listen).toHaveBeenCalledWith("updater-progress", expect.any(Function));
    expect(fake.host.listenerCount()).toBe(0);
    // The person was told the app would restart, and it does.
    act(() => fake.finishInstall());
    await waitFor(() => expect(fake.restarts()).toBe(1));
  });

  it("releases the progress subscription of a running download", async () => {
    fake = installFakeUpdater({ version: "1.5.0" });
    const { result, unmount } = mount();
    await waitFor(() => expect(result.current.promptOpen).toBe(true));
    act(() => result.current.install());
    await waitFor(() => expect(fake.installing()).toBe(true));
    expect(fake.host.listenerCount()).toBe(1);
    unmount();
    expect(fake.host.listenerCount()).toBe(0);
  });
});

import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { AppErrorBoundary } from "./AppErrorBoundary";
import { fnv1a32, recoverFromChunkError, recoveryKey, type RecoveryEnvironment } from "./chunkRecovery";
import { RESTORE_LIMIT_MS, waitForSessionRestore } from "./startup";
import { signIn } from "../test/fixtures";
import { clearSession } from "../lib/session/session";

describe("chunk-load recovery", () => {
  function environment(now: number) {
    const reload = vi.fn();
    const env: RecoveryEnvironment = { now: () => now, storage: () => sessionStorage, reload };
    return { env, reload };
  }
  beforeEach(() => sessionStorage.clear());

  it("hashes with 32-bit FNV-1a", () => {
    expect(fnv1a32("")).toBe(2166136261);
    expect(fnv1a32("a")).toBe(0xe40c292c);
    expect(recoveryKey("a")).toBe(`velmora:chunk-load-recovery:${(0xe40c292c).toString(36)}`);
  });

  it.each([
    "Failed to fetch dynamically imported module: https://x/assets/Day-1.js",
    "Importing a module script failed.",
    "error loading dynamically imported module",
    "Loading chunk 42 failed.",
    "ChunkLoadError: boom",
    "Unable to preload CSS for /assets/app.css",
  ])("reloads once for %j, then not again within five minutes", (message) => {
    const first = environment(1_000_000);
    expect(recoverFromChunkError(message, first.env)).toBe(true);
    expect(first.reload).toHaveBeenCalledTimes(1);
    const soon = environment(1_000_000 + 299_999);
    expect(recoverFromChunkError(message, soon.env)).toBe(false);
    const later = environment(1_000_000 + 300_000);
    expect(recoverFromChunkError(message, later.env)).toBe(true);
  });

  it("leaves other errors and a refusing session storage alone", () => {
    const { env, reload } = environment(5);
    expect(recoverFromChunkError("Cannot read properties of undefined", env)).toBe(false);
    const broken: RecoveryEnvironment = { ...env, storage: () => { throw new Error("denied"); } };
    expect(recoverFromChunkError("ChunkLoadError", broken)).toBe(false);
    expect(reload).not.toHaveBeenCalled();
  });
});

describe("AppErrorBoundary", () => {
  function Broken({ message }: { message: string }): never {
    throw new Error(message);
  }

  it.each([
    ["the error's message", "Projects list exploded", "Projects list exploded"],
    ["the fixed text for an empty message", "", "An unexpected error occurred while loading the app."],
  ])("replaces the window with a card showing %s", async (_, message, shown) => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    const reload = vi.fn();
    render(
      <AppErrorBoundary reload={reload}>
        <Broken message={message} />
      </AppErrorBoundary>,
    );
    const card = screen.getByRole("alert");
    expect(card).toHaveTextContent("Velmora Time hit a problem");
    expect(card).toHaveTextContent(shown);
    expect(logged.mock.calls.some((call) => call[0] === "[ErrorBoundary] Unhandled render error:")).toBe(true);
    await userEvent.setup().click(screen.getByRole("button", { name: "Reload" }));
    expect(reload).toHaveBeenCalledTimes(1);
    await userEvent.setup().click(screen.getByRole("button", { name: "Reset and reload" }));
    await vi.waitFor(() => expect(reload).toHaveBeenCalledTimes(2));
    logged.mockRestore();
  });
});

describe("session restore at start-up", () => {
  afterEach(() => {
    vi.useRealTimers();
    clearSession();
  });

  it("gives up waiting after the limit when the Service never answers", async () => {
    vi.useFakeTimers();
    const restore = vi.fn(() => new Promise<boolean>(() => {}));
    let done = false;
    void waitForSessionRestore(RESTORE_LIMIT_MS, restore).then(() => (done = true));
    await vi.advanceTimersByTimeAsync(RESTORE_LIMIT_MS - 1);
    expect(done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(done).toBe(true);
    expect(restore).toHaveBeenCalledTimes(1);
  });

  it("goes on as soon as the restore settles, and does not restore an existing session", async () => {
    const failing = vi.fn(() => Promise.reject(new Error("offline")));
    await expect(waitForSessionRestore(60_000, failing)).resolves.toBeUndefined();
    signIn();
    const restore = vi.fn(() => Promise.resolve(true));
    await waitForSessionRestore(60_000, restore);
    expect(restore).not.toHaveBeenCalled();
  });
});

import { afterEach, describe, expect, it, vi } from "vitest";
import {
  hostInvoke,
  hostQuiet,
  hostSucceeds,
  hostValueOrNull,
  isDesktopHost,
  listenHost,
} from "./bridge";
import type { HostBridgeGlobal, HostEventMessage } from "./transport";

type Scope = typeof globalThis & Record<string, unknown>;

function installFakeHost(answers: Record<string, unknown | Error>) {
  const listeners = new Map<string, Set<(m: HostEventMessage) => void>>();
  const invoke = vi.fn(async (name: string) => {
    const answer = answers[name];
    if (answer instanceof Error) throw answer;
    if (!(name in answers)) throw `unknown command ${name}`;
    return answer;
  });
  const bridge: HostBridgeGlobal = {
    invoke,
    facility: vi.fn(async () => null),
    listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return () => set.delete(handler);
    },
  };
  (globalThis as Scope).__VELMORA_HOST__ = bridge;
  const emit = (event: string, payload: unknown) =>
    listeners.get(event)?.forEach((h) => h({ event, payload }));
  return { invoke, emit, listeners };
}

afterEach(() => {
  delete (globalThis as Scope).__VELMORA_HOST__;
  delete (globalThis as Scope).__VELMORA_HOST_INTERNALS__;
});

describe("outside the host", () => {
  it("is not the desktop host and every calling style takes its fallback", async () => {
    expect(isDesktopHost()).toBe(false);
    await expect(hostQuiet("frontend_ready")).resolves.toBeUndefined();
    await expect(hostSucceeds("keychain_set", { key: "k", value: "v" })).resolves.toBe(false);
    await expect(hostValueOrNull("keychain_get", { key: "k" })).resolves.toBeNull();
  });

  it("recognises either global name", () => {
    (globalThis as Scope).__VELMORA_HOST_INTERNALS__ = {};
    expect(isDesktopHost()).toBe(true);
  });
});

describe("inside the host", () => {
  it.each([
    ["answer passes through", "timer_get_state", { recording: false }, { recording: false }],
    ["null answer", "frontend_ready", null, null],
  ])("hostInvoke: %s", async (_, command, answer, expected) => {
    installFakeHost({ [command]: answer });
    await expect(hostInvoke(command)).resolves.toEqual(expected);
  });

  it("rejects with the host's own error text, whatever the rejection's shape", async () => {
    installFakeHost({ keychain_get: new Error("keychain is locked") });
    await expect(hostInvoke("keychain_get", { key: "a" })).rejects.toThrow("keychain is locked");
    await expect(hostInvoke("take_pending_native_events")).rejects.toThrow(
      "unknown command take_pending_native_events",
    );
  });

  it("maps failures per calling style", async () => {
    const { invoke } = installFakeHost({ keychain_get: new Error("locked"), frontend_ready: null });
    await expect(hostQuiet("keychain_get", { key: "x" })).resolves.toBeUndefined();
    await expect(hostSucceeds("keychain_get", { key: "x" })).resolves.toBe(false);
    await expect(hostSucceeds("frontend_ready")).resolves.toBe(true);
    await expect(hostValueOrNull("keychain_get", { key: "x" })).resolves.toBeNull();
    expect(invoke).toHaveBeenCalledWith("keychain_get", { key: "x" });
  });

  it("delivers events until unsubscribed, and releases a subscription whose owner left", async () => {
    const { emit, listeners } = installFakeHost({});
    const seen: unknown[] = [];
    const unlisten = await listenHost<number>("idle-detected", (m) => seen.push(m.payload));
    emit("idle-detected", 42);
    unlisten();
    emit("idle-detected", 43);
    expect(seen).toEqual([42]);

    const late = await listenHost("tray-toggle-timer", () => seen.push("late"), () => false);
    emit("tray-toggle-timer", null);
    expect(seen).toEqual([42]);
    expect(listeners.get("tray-toggle-timer")?.size).toBe(0);
    late();
  });
});

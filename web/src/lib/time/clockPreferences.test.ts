import {
  clockPreferencesKey,
  CLOCK_PREFERENCES_EVENT,
  DEFAULT_CLOCK_PREFERENCES,
  readClockPreferences,
  subscribeClockPreferences,
  writeClockPreferences,
} from "./clockPreferences";

beforeEach(() => localStorage.clear());

describe("clock preferences", () => {
  it.each([
    ["nothing stored", undefined, DEFAULT_CLOCK_PREFERENCES],
    ["bad JSON", "{", DEFAULT_CLOCK_PREFERENCES],
    ["an unknown style keeps a valid size", JSON.stringify({ style: "sundial", size: "large", showSeconds: false }), { style: "clean", size: "large", showSeconds: false }],
    ["a bad size and flag", JSON.stringify({ style: "flap", size: "huge", showSeconds: "yes" }), { style: "flap", size: "medium", showSeconds: true }],
  ])("%s", (_name, stored, expected) => {
    if (stored !== undefined) localStorage.setItem(clockPreferencesKey("u1"), stored);
    expect(readClockPreferences("u1")).toEqual(expected);
  });

  it("keeps one key per user, 'anonymous' when signed out", () => {
    expect(clockPreferencesKey("u1")).toBe("ov_clock_preferences:u1");
    expect(clockPreferencesKey(undefined)).toBe("ov_clock_preferences:anonymous");
  });

  it("announces a write to this user's subscribers only, and follows other windows' writes of the same key", () => {
    const seen: string[] = [];
    const other: string[] = [];
    const stop = subscribeClockPreferences("u1", (p) => seen.push(p.style));
    const stopOther = subscribeClockPreferences("u2", (p) => other.push(p.style));
    const announced = vi.fn();
    window.addEventListener(CLOCK_PREFERENCES_EVENT, announced);

    writeClockPreferences("u1", { style: "pop", showSeconds: true, size: "small" });
    expect((announced.mock.calls[0]![0] as CustomEvent).detail).toEqual({
      userId: "u1",
      preferences: { style: "pop", showSeconds: true, size: "small" },
    });

    localStorage.setItem(clockPreferencesKey("u1"), JSON.stringify({ style: "odometer" }));
    window.dispatchEvent(new StorageEvent("storage", { key: clockPreferencesKey("u1") }));
    stop();
    stopOther();
    window.removeEventListener(CLOCK_PREFERENCES_EVENT, announced);
    writeClockPreferences("u1", { style: "digital", showSeconds: true, size: "small" });

    expect(seen).toEqual(["clean", "pop", "odometer"]);
    expect(other).toEqual(["clean"]);
  });
});

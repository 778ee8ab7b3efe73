import { DESKTOP_PREFERENCE_KEYS as K, defaultShortcut, pushDesktopPreferences, readIdleMinutes, readVisibilityMode } from "./preferences";

type Scope = typeof globalThis & Record<string, unknown>;

beforeEach(() => localStorage.clear());

describe("desktop preferences", () => {
  it.each([
    ["nothing stored", {}, 5],
    ["7.6 rounds", { [K.idleMinutes]: "7.6" }, 8],
    ["negative clamps to 0", { [K.idleMinutes]: "-3" }, 0],
    ["above 60 clamps", { [K.idleMinutes]: "90" }, 60],
    ["older switch off with text minutes", { [K.idleMinutes]: '"10"', [K.idleDetection]: "false" }, 0],
    ["older switch on", { [K.idleDetection]: "true" }, 5],
  ])("idle minutes: %s", (_, stored, expected) => {
    Object.entries(stored).forEach(([k, v]) => localStorage.setItem(k, v));
    expect(readIdleMinutes()).toBe(expected);
  });

  it("reads an unknown visibility as both, and picks the shortcut by platform", () => {
    localStorage.setItem(K.visibility, '"Taskbar"');
    expect(readVisibilityMode()).toBe("both");
    localStorage.setItem(K.visibility, '"system_tray"');
    expect(readVisibilityMode()).toBe("system_tray");
    expect(defaultShortcut("MacIntel")).toBe("Command+Shift+T");
    expect(defaultShortcut("Linux x86_64")).toBe("Ctrl+Shift+T");
  });

  it("pushes the stored choices at start and enables launch at login only once", async () => {
    const invoke = vi.fn(async (name: string) => {
      if (name === "set_global_shortcut") throw new Error("taken");
      return null;
    });
    const facility = vi.fn(async () => null);
    (globalThis as Scope).__VELMORA_HOST__ = { invoke, facility, listen: () => () => {} };
    localStorage.setItem(K.idleMinutes, "12");
    localStorage.setItem(K.shortcut, '"Alt+Shift+T"');
    try {
      pushDesktopPreferences();
      await vi.waitFor(() => expect(invoke).toHaveBeenCalledTimes(3));
      expect(invoke.mock.calls).toEqual([
        ["idle_set_threshold", { minutes: 12 }],
        ["set_visibility_mode", { mode: "both" }],
        ["set_global_shortcut", { shortcut: "Alt+Shift+T" }],
      ]);
      await vi.waitFor(() => expect(facility).toHaveBeenCalledWith("autostart.enable", {}));
      pushDesktopPreferences();
      await vi.waitFor(() => expect(invoke).toHaveBeenCalledTimes(6));
      expect(facility).toHaveBeenCalledTimes(1);
    } finally {
      delete (globalThis as Scope).__VELMORA_HOST__;
    }
  });
});

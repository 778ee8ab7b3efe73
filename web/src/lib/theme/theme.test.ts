import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { applyTheme, readAppliedTheme, resolveInitialTheme, THEME_CHANGE_EVENT } from "./index";

const themeInitScript = readFileSync(resolve(import.meta.dirname, "../../../public/theme-init.js"), "utf8");

function preferDark(dark: boolean) {
  window.matchMedia = vi.fn().mockImplementation((query: string) => ({
    matches: dark && query === "(prefers-color-scheme: dark)",
    media: query,
    addEventListener: () => {},
    removeEventListener: () => {},
  })) as unknown as typeof window.matchMedia;
}

beforeEach(() => {
  localStorage.clear();
  document.documentElement.removeAttribute("data-theme");
});

describe("theme", () => {
  it.each([
    ["stored dark wins over a light system", "dark", false, "dark"],
    ["stored light wins over a dark system", "light", true, "light"],
    ["an unknown stored value is ignored (dark system)", "sepia", true, "dark"],
    ["an unknown stored value is ignored (light system)", "DARK", false, "light"],
    ["nothing stored follows the system", null, true, "dark"],
  ])("%s; the entry page's script agrees", (_, stored, systemDark, expected) => {
    if (stored !== null) localStorage.setItem("ov_theme", stored);
    preferDark(systemDark);
    expect(resolveInitialTheme()).toBe(expected);
    // The script that runs before the first paint must decide the same way.
    new Function(themeInitScript)();
    expect(document.documentElement.getAttribute("data-theme")).toBe(expected);
  });

  it("applies, stores and announces a theme", () => {
    const heard = vi.fn();
    window.addEventListener(THEME_CHANGE_EVENT, heard);
    applyTheme("dark");
    window.removeEventListener(THEME_CHANGE_EVENT, heard);
    expect(readAppliedTheme()).toBe("dark");
    expect(localStorage.getItem("ov_theme")).toBe("dark");
    expect((heard.mock.calls[0]![0] as CustomEvent).detail).toBe("dark");
  });

  it("survives storage that refuses every call", () => {
    const getItem = vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    const setItem = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("denied");
    });
    preferDark(true);
    expect(resolveInitialTheme()).toBe("dark");
    expect(() => applyTheme("light")).not.toThrow();
    expect(readAppliedTheme()).toBe("light");
    getItem.mockRestore();
    setItem.mockRestore();
  });
});

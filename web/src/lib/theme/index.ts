// The theme is applied as `data-theme` on the root element. The entry page's
// theme-init.js does the same as `resolveInitialTheme` before any stylesheet
// loads; keep the two in step (a test compares them).
import { readLocal, writeLocal } from "../storage/localStore";

export type Theme = "dark" | "light";

export const THEME_STORAGE_KEY = "ov_theme";
export const THEME_CHANGE_EVENT = "orvane:theme-change";

function systemPrefersDark(): boolean {
  try {
    return window.matchMedia("(prefers-color-scheme: dark)").matches;
  } catch {
    return false;
  }
}

export function resolveInitialTheme(): Theme {
  const stored = readLocal(THEME_STORAGE_KEY);
  if (stored === "dark" || stored === "light") return stored;
  return systemPrefersDark() ? "dark" : "light";
}

export function applyTheme(theme: Theme): void {
  document.documentElement.setAttribute("data-theme", theme);
  writeLocal(THEME_STORAGE_KEY, theme);
  window.dispatchEvent(new CustomEvent<Theme>(THEME_CHANGE_EVENT, { detail: theme }));
}

export function readAppliedTheme(): Theme {
  return document.documentElement.getAttribute("data-theme") === "dark" ? "dark" : "light";
}

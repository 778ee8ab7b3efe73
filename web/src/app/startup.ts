import { restoreSession } from "../lib/session/renewal";
import { getSession } from "../lib/session/session";

export const RESTORE_LIMIT_MS = 2500;

/**
 * Without a session, try to restore one (refresh cookie or keychain) but
 * never hold the first render back longer than the limit: a Service that
 * does not answer must not leave a blank window.
 */
export function waitForSessionRestore(limitMs = RESTORE_LIMIT_MS, restore: () => Promise<boolean> = restoreSession): Promise<void> {
  if (getSession()) return Promise.resolve();
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, limitMs);
    restore()
      .catch(() => false)
      .finally(() => {
        clearTimeout(timer);
        resolve();
      });
  });
}

/** The plain status shown in the mount element while the session is restored. */
export function showStartupStatus(root: HTMLElement): void {
  const status = document.createElement("div");
  status.setAttribute("role", "status");
  status.textContent = "Loading…";
  Object.assign(status.style, {
    position: "fixed",
    inset: "0",
    display: "flex",
    alignItems: "center",
    justifyContent: "center",
    background: "#f6f6f5",
    color: "#6a6864",
    fontFamily: "system-ui, sans-serif",
  });
  root.replaceChildren(status);
}

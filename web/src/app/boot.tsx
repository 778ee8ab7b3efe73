import { StrictMode, useEffect, useRef, type ComponentType } from "react";
import { createRoot } from "react-dom/client";
import { hostQuiet, isDesktopHost } from "../lib/host/bridge";
import { pushDesktopPreferences } from "../lib/desktop/preferences";
import { getSession } from "../lib/session/session";
import { AppErrorBoundary } from "./AppErrorBoundary";
import { installChunkLoadRecovery } from "./chunkRecovery";
import { prepareServiceWorkers } from "./serviceWorkers";
import { isSessionlessPath } from "./routes/sessionless";
import { RESTORE_LIMIT_MS, showStartupStatus, waitForSessionRestore } from "./startup";
import { startTagManager, tagManagerSettings } from "./tagManager";

/** Tells the host's start-up watchdog that the client came up, once per mount of the application. */
function FrontendReady() {
  const sent = useRef(false);
  useEffect(() => {
    if (sent.current) return;
    sent.current = true;
    void hostQuiet("frontend_ready");
  }, []);
  return null;
}

export interface BootOptions {
  /** Which surface's application to load; by default the one this page runs in. */
  loadSurface?: (inHost: boolean) => Promise<{ default: ComponentType }>;
  /** Turns a refresh cookie or stored refresh token into a session; by default the session module's. */
  restoreSession?: () => Promise<boolean>;
}

export type Surface = "desktop" | "public" | "browser";

/** Which application a page loads: the desktop's, a sessionless page's or the full browser one. */
export function surfaceFor(inHost: boolean, pathname: string): Surface {
  if (inHost) return "desktop";
  return isSessionlessPath(pathname) ? "public" : "browser";
}

/**
 * A decision link carries its token in the address: no referrer leaves the
 * page, so neither a followed link nor a fetched resource can pass it on.
 */
export function withholdReferrer(doc: Document = document): void {
  if (doc.head.querySelector('meta[name="referrer"]')) return;
  const meta = doc.createElement("meta");
  meta.name = "referrer";
  meta.content = "no-referrer";
  doc.head.prepend(meta);
}

function loadSurfaceApp(inHost: boolean): Promise<{ default: ComponentType }> {
  // Each surface loads only its own routes: the desktop build never pays
  // for the browser application, nor a customer's link for the signed-in one.
  switch (surfaceFor(inHost, window.location.pathname)) {
    case "desktop":
      return import("./DesktopApp");
    case "public":
      return import("./PublicApp");
    default:
      return import("./BrowserApp");
  }
}

/** Starts the client in the order the host and the browser rely on. */
export async function boot({ loadSurface = loadSurfaceApp, restoreSession }: BootOptions = {}): Promise<void> {
  const inHost = isDesktopHost();
  const surfaceKind = surfaceFor(inHost, window.location.pathname);
  // The surface is decided before anything third-party runs: the public page's
  // address holds a bearer token, so page-view tags must never see it.
  if (surfaceKind === "public") withholdReferrer();
  else startTagManager(tagManagerSettings(), inHost);
  installChunkLoadRecovery();
  if (inHost) pushDesktopPreferences();
  prepareServiceWorkers(inHost);

  const root = document.getElementById("root");
  if (!root) throw new Error("No #root element");

  const surface = loadSurface(inHost);
  // A failure is shown once the application renders, not reported early.
  surface.catch(() => undefined);

  // A customer's decision link is used without an account: it starts at once.
  if (surfaceKind !== "public" && !getSession()) {
    showStartupStatus(root);
    await waitForSessionRestore(RESTORE_LIMIT_MS, restoreSession);
  }

  let App: ComponentType;
  try {
    App = (await surface).default;
  } catch (error) {
    const failure = error instanceof Error ? error : new Error(String(error));
    App = () => {
      throw failure;
    };
  }

  root.replaceChildren();
  createRoot(root).render(
    <StrictMode>
      <AppErrorBoundary>
        <App />
        {inHost && <FrontendReady />}
      </AppErrorBoundary>
    </StrictMode>,
  );
}

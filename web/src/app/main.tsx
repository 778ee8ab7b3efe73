import "../styles/index.css";
import { StrictMode, useEffect, type ComponentType } from "react";
import { createRoot } from "react-dom/client";
import { hostQuiet, isDesktopHost } from "../lib/host/bridge";
import { pushDesktopPreferences } from "../lib/desktop/preferences";
import { getSession } from "../lib/session/session";
import { AppErrorBoundary } from "./AppErrorBoundary";
import { installChunkLoadRecovery } from "./chunkRecovery";
import { prepareServiceWorkers } from "./serviceWorkers";
import { showStartupStatus, waitForSessionRestore } from "./startup";
import { startTagManager, tagManagerSettings } from "./tagManager";

let readySent = false;

/** Tells the host's start-up watchdog that the client came up, once. */
function FrontendReady() {
  useEffect(() => {
    if (readySent) return;
    readySent = true;
    void hostQuiet("frontend_ready");
  }, []);
  return null;
}

async function start(): Promise<void> {
  const inHost = isDesktopHost();
  startTagManager(tagManagerSettings(), inHost);
  installChunkLoadRecovery();
  if (inHost) pushDesktopPreferences();
  prepareServiceWorkers(inHost);

  const root = document.getElementById("root");
  if (!root) throw new Error("No #root element");

  // Each surface loads only its own routes: the desktop build never pays
  // for the browser application.
  const surface: Promise<{ default: ComponentType }> = inHost ? import("./DesktopApp") : import("./BrowserApp");

  if (!getSession()) {
    showStartupStatus(root);
    await waitForSessionRestore();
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

void start();

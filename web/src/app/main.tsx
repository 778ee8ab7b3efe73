import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { hostQuiet } from "../lib/host/bridge";

function App() {
  return (
    <main className="app-loading" aria-busy="true">
      <h1>Velmora Time</h1>
    </main>
  );
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);

// Tells the host's start-up watchdog that the client runs.
void hostQuiet("frontend_ready");

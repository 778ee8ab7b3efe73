// The modal offer of an update. Backdrop and Escape count as "Not now"; the
// gentlest choice, "Later", has the focus so a stray Enter never restarts
// the app.
import { useEffect, useId, useRef } from "react";
import { Modal } from "../../Modal";
import { downloadPercentage, type CompanionUpdateState } from "../../../lib/companion/updaterState";
import "./update.css";

interface Props {
  state: CompanionUpdateState;
  open: boolean;
  onInstall: () => void;
  onSnooze: () => void;
  onDismiss: () => void;
}

export function CompanionUpdatePrompt({ state, open, onInstall, onSnooze, onDismiss }: Props) {
  if (!open || (state.kind !== "available" && state.kind !== "downloading" && state.kind !== "error")) return null;
  return (
    <Modal title="Update available" description={promptText(state)} onClose={onDismiss} className="companion-update-prompt">
      <PromptBody state={state} onInstall={onInstall} onSnooze={onSnooze} onDismiss={onDismiss} />
    </Modal>
  );
}

type Shown = Extract<CompanionUpdateState, { kind: "available" | "downloading" | "error" }>;

/** The sentence that describes the dialog; an error speaks for itself as an alert. */
function promptText(state: Shown): string | undefined {
  if (state.kind === "available") return `A new version${state.version ? ` (${state.version})` : ""} of Velmora Time is ready to install.`;
  if (state.kind === "downloading") return `Updating${state.version ? ` to ${state.version}` : ""}…`;
  return undefined;
}

function PromptBody({ state, onInstall, onSnooze, onDismiss }: Omit<Props, "open" | "state"> & { state: Shown }) {
  const body = useRef<HTMLDivElement>(null);
  const hintId = useId();
  const shownKind = useRef(state.kind);

  // The buttons change with the state; focus goes to the new default rather
  // than falling out of the dialog with the button that held it. The first
  // focus is the dialog frame's own business.
  useEffect(() => {
    if (shownKind.current === state.kind) return;
    shownKind.current = state.kind;
    const dialog = body.current?.closest<HTMLElement>("[role='dialog']");
    if (!dialog) return;
    const active = document.activeElement;
    if (active !== dialog && active instanceof Node && dialog.contains(active)) return;
    (dialog.querySelector<HTMLElement>("[data-autofocus]") ?? dialog).focus();
  }, [state.kind]);

  if (state.kind === "downloading") {
    const percent = downloadPercentage(state.downloaded, state.contentLength);
    return (
      <div ref={body}>
        <progress className="companion-update-prompt__bar" max={100} value={percent} aria-label="Update download progress" />
        <p className="companion-update-prompt__hint" aria-live="polite">
          {`${percent}% — the app will restart automatically.`}
        </p>
      </div>
    );
  }

  if (state.kind === "error") {
    return (
      <div ref={body}>
        <p className="companion-update-prompt__error" role="alert">
          {state.message || "The update failed to install."}
        </p>
        <div className="companion-update-prompt__choices">
          <button type="button" className="button button--primary" onClick={onInstall}>
            Try again
          </button>
          <button type="button" className="button button--secondary" data-autofocus onClick={onSnooze}>
            Later
          </button>
          <button type="button" className="button button--ghost" onClick={onDismiss}>
            Not now
          </button>
        </div>
      </div>
    );
  }

  return (
    <div ref={body}>
      <div className="companion-update-prompt__choices">
        <button type="button" className="button button--primary" aria-describedby={hintId} onClick={onInstall}>
          Update now
        </button>
        <p id={hintId} className="companion-update-prompt__hint">
          Normally takes about 10 seconds.
        </p>
        <button type="button" className="button button--secondary" data-autofocus onClick={onSnooze}>
          Later — auto-update in 10 hours
        </button>
        <button type="button" className="button button--ghost" onClick={onDismiss}>
          Not now
        </button>
      </div>
    </div>
  );
}

// The settings panel's "Updates" row: a check on request, and the install of
// what it found.
import { useEffect, useId, useRef, useState } from "react";
import { checkForCompanionUpdate } from "../../../lib/companion/updaterCheck";
import { defaultUpdateTarget, installFailureText } from "../../../lib/companion/updaterState";
import "./update.css";

type RowState =
  | { kind: "idle" }
  | { kind: "checking" }
  | { kind: "up-to-date" }
  | { kind: "available"; version: string; install: () => Promise<void> }
  | { kind: "installing" }
  | { kind: "failed"; message: string };

interface Props {
  /** The published target to ask for; null asks for the host's own. */
  target?: string | null;
}

function statusText(row: RowState): string {
  switch (row.kind) {
    case "up-to-date":
      return "You're on the latest version.";
    case "available":
      return `Version ${row.version} is ready — normally installs in about 10 seconds.`;
    case "installing":
      return "Updating… the app will restart automatically.";
    case "failed":
      return row.message;
    default:
      return "";
  }
}

export function CompanionUpdateSettings({ target }: Props) {
  const titleId = useId();
  const [row, setRow] = useState<RowState>({ kind: "idle" });
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  const show = (next: RowState) => mounted.current && setRow(next);

  const check = async () => {
    setRow({ kind: "checking" });
    const answer = await checkForCompanionUpdate(target === undefined ? defaultUpdateTarget(navigator.userAgent) : (target ?? undefined));
    if (answer.kind === "error") show({ kind: "failed", message: answer.message });
    else show(answer);
  };

  const install = async (run: () => Promise<void>) => {
    setRow({ kind: "installing" });
    try {
      await run();
    } catch (failure) {
      show({ kind: "failed", message: installFailureText(failure) });
    }
  };

  const busy = row.kind === "checking" || row.kind === "installing";
  return (
    <div className="companion-settings__row" role="group" aria-labelledby={titleId}>
      <span id={titleId}>Updates</span>
      <button type="button" className="button button--secondary" disabled={busy} onClick={() => void check()}>
        {row.kind === "checking" ? "Checking…" : "Check for updates"}
      </button>
      <p className="companion-update-settings__status" role="status">
        {statusText(row)}
      </p>
      {row.kind === "available" && (
        <button type="button" className="button button--primary" onClick={() => void install(row.install)}>
          {`Install ${row.version} now`}
        </button>
      )}
    </div>
  );
}

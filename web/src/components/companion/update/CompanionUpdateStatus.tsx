// The footer's word on the self-updater: a link when an update waits, the
// download's progress, or what went wrong with a way to try again.
import { INSTALL_FAILED_TEXT, downloadPercentage, type CompanionUpdateState } from "../../../lib/companion/updaterState";
import "./update.css";

interface Props {
  state: CompanionUpdateState;
  onInstall: () => void;
}

export function CompanionUpdateStatus({ state, onInstall }: Props) {
  return (
    <span className="companion-update-status">
      {/* Always present, so the first progress text is announced too. */}
      <span className="companion-update-status__progress" role="status">
        {state.kind === "downloading" && `Updating… ${downloadPercentage(state.downloaded, state.contentLength)}%`}
      </span>
      {state.kind === "available" && (
        <button type="button" className="companion-update-status__link" onClick={onInstall}>
          Update available
        </button>
      )}
      {state.kind === "error" && (
        <>
          <span className="companion-update-status__error" role="alert">
            {state.message || INSTALL_FAILED_TEXT}
          </span>
          <button type="button" className="companion-update-status__link" onClick={onInstall}>
            Retry
          </button>
        </>
      )}
    </span>
  );
}

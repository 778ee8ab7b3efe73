// A polite status message of the companion, such as a timer the Service
// stopped at its limit. The live region stays in the page, empty when there
// is nothing to say, so screen readers announce a message when it appears
// (also while the settings panel covers the body, e.g. after a tray stop).
import "./companion.css";

interface Props {
  notice: string | null;
  onDismiss: () => void;
}

export function CompanionNotice({ notice, onDismiss }: Props) {
  return (
    <div role="status" aria-live="polite" className="companion-notice">
      {notice && (
        <div className="banner banner-info">
          <div className="banner__message">{notice}</div>
          <button type="button" className="banner__dismiss" onClick={onDismiss} aria-label="Dismiss">
            <span aria-hidden="true">×</span>
          </button>
        </div>
      )}
    </div>
  );
}

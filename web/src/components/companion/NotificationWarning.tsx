import { Banner } from "../Banner";

/** Why timer notifications are not showing, with a way to ask again once the person has fixed it. */
export function NotificationWarning({ warning, onRetry, onDismiss }: { warning: string | null; onRetry: () => void; onDismiss: () => void }) {
  if (!warning) return null;
  return (
    <Banner variant="warning" onDismiss={onDismiss}>
      <p className="companion-notice__text">{warning}</p>
      <button type="button" className="button button--secondary" onClick={onRetry}>
        Try notifications again
      </button>
    </Banner>
  );
}

import { Banner } from "../Banner";

/** Changes the Service refused: they will never be retried, so say so once. */
export function SyncIssuesBanner({ issues, onDismiss }: { issues: readonly string[]; onDismiss: () => void }) {
  if (issues.length === 0) return null;
  return (
    <Banner variant="warning" onDismiss={onDismiss}>
      {issues.join(" · ")}
    </Banner>
  );
}

// The companion's footer: whether queued changes reached the Service, and
// the way out to the full application.
import { ExternalLink } from "lucide-react";
import type { ReactNode } from "react";
import { webOrigin } from "../../lib/auth/settings";
import { hostOpener, isDesktopHost } from "../../lib/host/bridge";
import type { SurfaceCapabilities } from "../../lib/surface";
import type { OutboxView } from "../../lib/companion/useOutbox";
import "./companion.css";

interface Props {
  capabilities: SurfaceCapabilities;
  sync: Pick<OutboxView, "status" | "text">;
  /** The self-updater's link and prompt, shown in the desktop popover once that feature exists. */
  updateSlot?: ReactNode;
}

export function openFullApplication(): void {
  // In a browser the full application lives on this very origin.
  if (isDesktopHost()) {
    void hostOpener.openUrl(`${webOrigin()}/day`).catch(() => undefined);
  } else {
    window.open(`${window.location.origin}/day`, "_blank", "noopener,noreferrer");
  }
}

export function CompanionFooter({ capabilities, sync, updateSlot }: Props) {
  if (capabilities.surface === "mobile-app") return null;
  return (
    <footer className="companion-footer">
      <span className={`companion-sync companion-sync--${sync.status}`} role="status">
        {sync.text}
      </span>
      {capabilities.desktopUpdater && updateSlot}
      {capabilities.fullAppLink && (
        <button type="button" className="button button--ghost" onClick={openFullApplication}>
          <ExternalLink size={14} aria-hidden="true" /> Open Velmora Time
        </button>
      )}
    </footer>
  );
}

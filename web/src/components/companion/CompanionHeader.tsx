// The companion's header. In the desktop popover the whole header moves the
// window (there is no title bar), and closing only hides it: the tray keeps
// the application running.
import { GripVertical, Settings, X } from "lucide-react";
import type { MouseEvent } from "react";
import { hostWindow } from "../../lib/host/bridge";
import type { SurfaceCapabilities } from "../../lib/surface";
import "./companion.css";

interface Props {
  capabilities: SurfaceCapabilities;
  recording: boolean;
  onOpenSettings: () => void;
}

export function CompanionHeader({ capabilities, recording, onOpenSettings }: Props) {
  const chrome = capabilities.desktopChrome;
  const onMouseDown = (event: MouseEvent<HTMLElement>) => {
    if (!chrome || event.button !== 0) return;
    if ((event.target as Element).closest("button")) return;
    event.preventDefault();
    hostWindow.startDragging().catch(() => undefined);
  };
  return (
    <header
      className={`companion-header${chrome ? " companion-header--drag" : ""}`}
      onMouseDown={onMouseDown}
      title={chrome ? "Drag to move window" : undefined}
    >
      <h1 className="visually-hidden">Track time</h1>
      {capabilities.surface !== "mobile-app" && (
        <div className="companion-header__identity">
          {chrome && <GripVertical size={16} aria-hidden="true" className="companion-header__grip" />}
          <span className={`companion-header__status${recording ? " companion-header__status--recording" : ""}`} role="status">
            {recording && <span className="companion-header__dot" aria-hidden="true" />}
            {recording ? "Recording" : "No timer running"}
          </span>
        </div>
      )}
      <div className="companion-header__actions">
        <button type="button" className="button button--ghost companion-header__button" aria-label="Settings" title="Settings" onClick={onOpenSettings}>
          <Settings size={16} aria-hidden="true" />
        </button>
        {chrome && (
          <button
            type="button"
            className="button button--ghost companion-header__button"
            aria-label="Close window"
            title="Close (stays in tray)"
            onClick={() => void hostWindow.hide().catch(() => undefined)}
          >
            <X size={16} aria-hidden="true" />
          </button>
        )}
      </div>
    </header>
  );
}

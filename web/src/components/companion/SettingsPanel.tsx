// The companion's settings. Every change takes effect at once; when the host
// refuses it, the control goes back to what is really in force, so the panel
// never shows a setting the host is not applying.
import { X } from "lucide-react";
import { useEffect, useId, useRef, useState, type ReactNode } from "react";
import { privacyPolicyUrl, supportUrl } from "../../lib/auth/settings";
import { idleMinutesText, shortcutChoices, VISIBILITY_CHOICES } from "../../lib/companion/settingsOptions";
import { hostNotifications } from "../../lib/companion/useTimerNotification";
import {
  readIdleMinutes,
  readShortcut,
  readVisibilityMode,
  storeIdleMinutes,
  storeShortcut,
  storeVisibilityMode,
  type VisibilityMode,
} from "../../lib/desktop/preferences";
import { hostApp, hostAutostart, hostSucceeds, isDesktopHost } from "../../lib/host/bridge";
import type { SurfaceCapabilities } from "../../lib/surface";
import "./companion.css";

type Row = "autostart" | "idle" | "visibility" | "shortcut" | "notifications";

interface Props {
  capabilities: SurfaceCapabilities;
  onClose: () => void;
  onSignOut: () => void;
  /** The self-updater's "Check for updates" row, supplied once updates exist. */
  updateControls?: ReactNode;
}

export function SettingsPanel({ capabilities, onClose, onSignOut, updateControls }: Props) {
  const titleId = useId();
  const desktop = capabilities.desktopPreferences;
  const [autostart, setAutostart] = useState<boolean | null>(null);
  const [idleMinutes, setIdleMinutes] = useState(readIdleMinutes);
  const [visibility, setVisibility] = useState<VisibilityMode>(readVisibilityMode);
  const [shortcut, setShortcut] = useState(readShortcut);
  // Outside the shell there is no version to ask for.
  const [version, setVersion] = useState<string | null>(() => (isDesktopHost() ? null : "web"));
  const [pending, setPending] = useState<Row | null>(null);
  const [message, setMessage] = useState("");
  const closeButton = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    closeButton.current?.focus();
    let current = true;
    if (isDesktopHost()) {
      hostApp
        .version()
        .then((v) => current && setVersion(typeof v === "string" && v !== "" ? v : "web"))
        .catch(() => current && setVersion("web"));
    }
    if (desktop) {
      hostAutostart
        .isEnabled()
        .then((on) => current && setAutostart(on === true))
        .catch(() => current && setAutostart(null));
    }
    return () => {
      current = false;
    };
  }, [desktop]);

  /** Shows the new value at once, asks the host, and puts the old one back on refusal. */
  const change = async <T,>(row: Row, set: (value: T) => void, next: T, previous: T, apply: () => Promise<boolean>, texts: [string, string]) => {
    set(next);
    setPending(row);
    const ok = await apply();
    if (!ok) set(previous);
    setMessage(ok ? texts[0] : texts[1]);
    setPending(null);
  };

  const toggleAutostart = (on: boolean) =>
    change("autostart", setAutostart, on, autostart, async () => {
      try {
        await (on ? hostAutostart.enable() : hostAutostart.disable());
        return true;
      } catch {
        return false;
      }
    }, [`Launch at login ${on ? "enabled" : "disabled"}.`, "Launch at login could not be changed."]);

  const changeIdle = (minutes: number) =>
    change("idle", setIdleMinutes, minutes, idleMinutes, async () => {
      const ok = await hostSucceeds("idle_set_threshold", { minutes });
      if (ok) storeIdleMinutes(minutes);
      return ok;
    }, ["Idle detection updated.", "Idle detection could not be changed."]);

  const changeVisibility = (mode: VisibilityMode) =>
    change("visibility", setVisibility, mode, visibility, async () => {
      const ok = await hostSucceeds("set_visibility_mode", { mode });
      if (ok) storeVisibilityMode(mode);
      return ok;
    }, ["Visibility updated.", "Visibility could not be changed."]);

  const changeShortcut = (accelerator: string) =>
    change("shortcut", setShortcut, accelerator, shortcut, async () => {
      const ok = await hostSucceeds("set_global_shortcut", { shortcut: accelerator });
      if (ok) storeShortcut(accelerator);
      return ok;
    }, ["Shortcut updated.", "That shortcut is unavailable. Your previous shortcut is still active."]);

  const enableNotifications = async () => {
    setPending("notifications");
    const answer = await hostNotifications.requestPermission().catch(() => "undecided");
    setMessage(answer === "granted" ? "Timer notifications are enabled." : "Notifications are still off. Allow them in Android settings, then try again.");
    setPending(null);
  };

  const shortcuts = shortcutChoices();
  const shortcutOffered = shortcuts.some((c) => c.value === shortcut);

  return (
    <section
      className="companion-settings"
      role="dialog"
      aria-labelledby={titleId}
      onKeyDown={(event) => {
        if (event.key === "Escape") {
          event.stopPropagation();
          onClose();
        }
      }}
    >
      <div className="companion-settings__head">
        <h2 id={titleId} className="track-companion__eyebrow">
          Settings
        </h2>
        <button ref={closeButton} type="button" className="button button--ghost companion-header__button" aria-label="Close settings" title="Close settings" onClick={onClose}>
          <X size={16} aria-hidden="true" />
        </button>
      </div>

      {desktop && (
        <>
          <label className="companion-settings__inline">
            <input
              type="checkbox"
              checked={autostart === true}
              disabled={pending === "autostart" || autostart === null}
              onChange={(event) => void toggleAutostart(event.target.checked)}
            />
            Launch at login
          </label>

          <div className="companion-settings__row">
            <span className="companion-settings__inline">
              <span id={`${titleId}-idle`}>Idle detection</span>
              <output htmlFor={`${titleId}-idle-range`}>{idleMinutesText(idleMinutes)}</output>
            </span>
            <input
              id={`${titleId}-idle-range`}
              type="range"
              min={0}
              max={60}
              step={1}
              value={idleMinutes}
              aria-label="Idle detection minutes"
              aria-valuetext={idleMinutesText(idleMinutes)}
              disabled={pending === "idle"}
              onChange={(event) => void changeIdle(Number(event.target.value))}
            />
          </div>

          <label className="companion-settings__row">
            Visibility
            <select value={visibility} disabled={pending === "visibility"} onChange={(event) => void changeVisibility(event.target.value as VisibilityMode)}>
              {VISIBILITY_CHOICES.map((choice) => (
                <option key={choice.value} value={choice.value}>
                  {choice.label}
                </option>
              ))}
            </select>
          </label>

          <label className="companion-settings__row">
            Show / hide shortcut
            <select value={shortcut} disabled={pending === "shortcut"} onChange={(event) => void changeShortcut(event.target.value)}>
              {!shortcutOffered && <option value={shortcut}>{shortcut}</option>}
              {shortcuts.map((choice) => (
                <option key={choice.value} value={choice.value}>
                  {choice.label}
                </option>
              ))}
            </select>
          </label>
        </>
      )}

      {capabilities.mobileTimerNotifications && (
        <div className="companion-settings__row">
          <h3 className="companion-settings__label">Timer notifications</h3>
          <p>While a timer runs, Velmora Time shows its status and a Stop action in your device notifications.</p>
          <button type="button" className="button button--secondary" disabled={pending === "notifications"} onClick={() => void enableNotifications()}>
            {pending === "notifications" ? "Checking…" : "Enable notifications"}
          </button>
        </div>
      )}

      <p className="companion-settings__inline">
        <span>Version</span> <span>{version ?? "…"}</span>
      </p>

      {capabilities.desktopUpdater && updateControls}

      {!capabilities.desktopChrome && (
        <nav className="companion-settings__links" aria-label="About">
          <a href={privacyPolicyUrl()} target="_blank" rel="noreferrer noopener">
            Privacy policy
          </a>
          <a href={supportUrl()} target="_blank" rel="noreferrer noopener">
            Support
          </a>
        </nav>
      )}

      <button type="button" className="button button--secondary" onClick={onSignOut}>
        Sign out
      </button>

      <p className="companion-settings__status" role="status">
        {message}
      </p>
    </section>
  );
}

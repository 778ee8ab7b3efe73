import { useEffect, useId, useState } from "react";
import { useNavigate } from "react-router";
import { signOut } from "../../../lib/api/auth";
import { applyTheme, readAppliedTheme, THEME_CHANGE_EVENT, type Theme } from "../../../lib/theme";
import type { Session } from "../../../lib/types";
import { SettingsCard } from "./SettingsCard";

function capitalised(word: string | undefined): string | undefined {
  return word ? word[0]!.toUpperCase() + word.slice(1) : undefined;
}

/** Who is signed in, and signing this browser out. */
export function AccountCard({ session }: { session: Session | null }) {
  const navigate = useNavigate();
  const [busy, setBusy] = useState(false);
  const facts: [string, string | undefined][] = [
    ["Name", session?.user.name],
    ["Email", session?.user.email],
    ["Organisation", session?.org.name],
    ["Role", capitalised(session?.org.role)],
  ];
  return (
    <SettingsCard title="Account">
      <dl className="my-settings__facts">
        {facts.map(([label, value]) => (
          <div key={label} className="my-settings__fact">
            <dt>{label}</dt>
            <dd>{value || "—"}</dd>
          </div>
        ))}
      </dl>
      <div className="my-settings__row">
        <div>
          <p className="my-settings__label">This browser</p>
          <p className="my-settings__hint">Sign out only the browser you are using now.</p>
        </div>
        <button
          type="button"
          className="button button--secondary"
          disabled={busy}
          onClick={() => {
            setBusy(true);
            void signOut().then(() => navigate("/login", { replace: true }));
          }}
        >
          Sign out
        </button>
      </div>
    </SettingsCard>
  );
}

/** The colour theme, applied at once and kept in step with changes made elsewhere. */
export function AppearanceCard() {
  const selectId = useId();
  const [theme, setTheme] = useState<Theme>(readAppliedTheme);
  useEffect(() => {
    const follow = () => setTheme(readAppliedTheme());
    window.addEventListener(THEME_CHANGE_EVENT, follow);
    return () => window.removeEventListener(THEME_CHANGE_EVENT, follow);
  }, []);
  return (
    <SettingsCard title="Appearance">
      <div className="my-settings__row">
        <div>
          <label className="my-settings__label" htmlFor={selectId}>
            Colour theme
          </label>
          <p className="my-settings__hint">Use the theme that is most comfortable for you.</p>
        </div>
        <select id={selectId} className="field__control my-settings__select" value={theme} onChange={(event) => applyTheme(event.target.value as Theme)}>
          <option value="light">Light</option>
          <option value="dark">Dark</option>
        </select>
      </div>
    </SettingsCard>
  );
}

const INSTALLERS = [
  { platform: "macOS", detail: "Apple silicon and Intel", file: "/downloads/VelmoraTime.dmg" },
  { platform: "Windows", detail: "Windows 10 and later", file: "/downloads/VelmoraTime-Setup.exe" },
] as const;

export function CompanionDownloadsCard() {
  return (
    <SettingsCard title="Get the companion app" intro="Track time from your desktop without keeping a browser tab open. Download the latest installer.">
      <ul className="my-settings__downloads">
        {INSTALLERS.map((installer) => (
          <li key={installer.platform} className="my-settings__row">
            <div>
              <p className="my-settings__label">{installer.platform}</p>
              <p className="my-settings__hint">{installer.detail}</p>
            </div>
            <a className="button button--secondary" href={installer.file} download aria-label={`Download for ${installer.platform}`}>
              Download
            </a>
          </li>
        ))}
      </ul>
    </SettingsCard>
  );
}

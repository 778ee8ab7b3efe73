import { useEffect, useState } from "react";
import { listSignedInApps, revokeSignedInApp, type SignedInApp } from "../../../lib/api/auth";
import { appDetail, appName } from "../../../lib/admin/signedInApps";
import { SettingsCard } from "./SettingsCard";

function DeviceIcon({ client }: { client: string }) {
  return client === "desktop" ? (
    <svg className="connected-app__icon" viewBox="0 0 24 24" width="24" height="24" aria-hidden="true" focusable="false">
      <path d="M4 5h16v10H4z M2 18h20" fill="none" stroke="currentColor" strokeWidth="1.8" strokeLinejoin="round" strokeLinecap="round" />
    </svg>
  ) : (
    <svg className="connected-app__icon" viewBox="0 0 24 24" width="24" height="24" aria-hidden="true" focusable="false">
      <path d="M7 2.5h10v19H7z M11 18.5h2" fill="none" stroke="currentColor" strokeWidth="1.8" strokeLinejoin="round" strokeLinecap="round" />
    </svg>
  );
}

function ConnectedApp({ app, onSignedOut }: { app: SignedInApp; onSignedOut: () => void }) {
  const [busy, setBusy] = useState(false);
  const [failed, setFailed] = useState(false);
  const name = appName(app);
  const signOutApp = async () => {
    setBusy(true);
    setFailed(false);
    try {
      await revokeSignedInApp(app.id);
      onSignedOut();
    } catch {
      setFailed(true);
      setBusy(false);
    }
  };
  return (
    <li className="connected-app">
      <DeviceIcon client={app.client} />
      <div className="connected-app__text">
        <span className="connected-app__name">{name}</span>
        <span className="connected-app__detail">{appDetail(app)}</span>
        {failed && (
          <span className="connected-app__error" role="alert">
            {name} could not be signed out. Try again.
          </span>
        )}
      </div>
      <button type="button" className="button button--secondary" aria-label={`Sign out ${name}`} disabled={busy} onClick={() => void signOutApp()}>
        {busy ? "Signing out…" : "Sign out"}
      </button>
    </li>
  );
}

/** The companion apps signed in to this account, each of which can be signed out from here. */
export function ConnectedAppsCard() {
  const [apps, setApps] = useState<SignedInApp[] | undefined>();
  const [failed, setFailed] = useState(false);

  useEffect(() => {
    let live = true;
    listSignedInApps().then(
      (loaded) => live && setApps(loaded),
      () => live && setFailed(true),
    );
    return () => {
      live = false;
    };
  }, []);

  let body;
  if (failed) body = <p role="alert">Connected apps could not be loaded. Try again shortly.</p>;
  else if (!apps) body = <p role="status">Loading connected apps…</p>;
  else if (apps.length === 0) body = <p className="my-settings__hint">No companion apps are currently signed in.</p>;
  else
    body = (
      <>
        <ul className="connected-apps" aria-label="Signed-in apps">
          {apps.map((app) => (
            <ConnectedApp key={app.id} app={app} onSignedOut={() => setApps((list) => list?.filter((a) => a.id !== app.id))} />
          ))}
        </ul>
        <p className="my-settings__footnote">A remote app may remain active for a few minutes before it asks you to sign in again.</p>
      </>
    );

  return (
    <SettingsCard
      title="Connected apps"
      intro="Each companion app installation signed in to your account appears once. Sign one out if a device is lost, replaced, or no longer used."
    >
      {body}
    </SettingsCard>
  );
}

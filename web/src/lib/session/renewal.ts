import { getActiveTokenProvider } from "./tokenProviders";
import { getSession, saveSession } from "./session";

/**
 * "renewed": calls can go on with a fresh access token. "refused": the
 * session is over. "unavailable": renewal could not be done just now; the
 * tokens are kept and the next call that meets 401 tries again.
 */
export type RenewalResult = "renewed" | "refused" | "unavailable";

let pendingRenewal: Promise<RenewalResult> | undefined;

async function renewAndSave(): Promise<RenewalResult> {
  let outcome;
  try {
    outcome = await getActiveTokenProvider().refresh();
  } catch {
    // A provider that failed in an unexpected way has not refused anything.
    return "unavailable";
  }
  switch (outcome.status) {
    case "renewed": {
      const { accessToken, user, org } = outcome.session;
      saveSession({ access_token: accessToken, user, org });
      return "renewed";
    }
    case "adopted":
      // The window that renewed saves the session all windows share.
      return "renewed";
    default:
      return outcome.status;
  }
}

/**
 * Renews the session after a 401. Every call that meets 401 while a renewal
 * is under way shares it, so a burst of expired calls costs one renewal.
 */
export function refreshSessionOnce(): Promise<RenewalResult> {
  if (pendingRenewal) return pendingRenewal;
  const renewal = (async (): Promise<RenewalResult> => {
    if (!getSession()) return "refused";
    return renewAndSave();
  })();
  pendingRenewal = renewal.finally(() => {
    pendingRenewal = undefined;
  });
  return pendingRenewal;
}

/** At start-up: turns a refresh cookie or stored refresh token into a session. */
export async function restoreSession(): Promise<boolean> {
  if (getSession()) return false;
  return (await renewAndSave()) === "renewed" && getSession() !== null;
}

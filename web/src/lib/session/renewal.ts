import { getActiveTokenProvider } from "./tokenProviders";
import { getSession, saveSession } from "./session";

let pendingRenewal: Promise<boolean> | undefined;

async function renewAndSave(): Promise<boolean> {
  try {
    const renewed = await getActiveTokenProvider().refresh();
    if (!renewed) return false;
    saveSession({ access_token: renewed.accessToken, user: renewed.user, org: renewed.org });
    return true;
  } catch {
    return false;
  }
}

/**
 * Renews the session after a 401. Every call that meets 401 while a renewal
 * is under way shares it, so a burst of expired calls costs one renewal.
 */
export function refreshSessionOnce(): Promise<boolean> {
  if (pendingRenewal) return pendingRenewal;
  const renewal = (async () => {
    if (!getSession()) return false;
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
  return renewAndSave();
}

// Build settings the sign-in screens show or link to.

const DEFAULT_WEB_ORIGIN = "http://127.0.0.1:8787";

function setting(value: string | undefined, fallback: string): string {
  return value && value.trim() !== "" ? value.trim() : fallback;
}

export function webOrigin(): string {
  return setting(import.meta.env.VITE_WEB_ORIGIN, DEFAULT_WEB_ORIGIN).replace(/\/+$/, "");
}

/** Where people register: the web application's host name. */
export function webHost(): string {
  try {
    return new URL(webOrigin()).host;
  } catch {
    return webOrigin();
  }
}

export function privacyPolicyUrl(): string {
  return setting(import.meta.env.VITE_PRIVACY_URL, `${webOrigin()}/privacy`);
}

export function supportUrl(): string {
  return setting(import.meta.env.VITE_SUPPORT_URL, `${webOrigin()}/contact`);
}

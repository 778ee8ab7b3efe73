// The words a person sees when a sign-in does not work out, shared by the
// native flow and both faces of the sign-in page.

/** How the person is signing in, from the user agent. */
export type ClientKind = "desktop" | "ios" | "android";

export function clientKindFromUserAgent(userAgent: string = globalThis.navigator?.userAgent ?? ""): ClientKind {
  if (/android/i.test(userAgent)) return "android";
  if (/iphone|ipad|ipod/i.test(userAgent)) return "ios";
  return "desktop";
}

export const SIGN_IN_FAILED_TEXT = "Smartsheet sign-in failed. Please try again.";
export const WEBMAIL_TEXT =
  "Only company email addresses can be used with Velmora Time. Personal email domains such as gmail.com aren't permitted.";
export const ASK_ADMINISTRATOR_TEXT = "No account yet. Ask your organisation’s Velmora administrator for access.";
export const BROWSER_LAUNCH_FAILED_TEXT = "Could not open the browser to sign in. Please try again.";
export const SIGN_IN_TIMED_OUT_TEXT = "Sign-in took longer than expected. Return from your browser and try again.";
export const RESUME_FAILED_TEXT = "Could not resume sign-in. Please try again.";
export const US_UNAVAILABLE_TEXT =
  "Smartsheet US sign-in is currently unavailable. Please contact your organisation administrator.";
export const RANDOM_UNAVAILABLE_TEXT = "Secure random number generation is unavailable";

export function registerFirstText(webHost: string): string {
  return `No account yet. Register at ${webHost} in your browser first.`;
}

export function insecureContextText(origin: string | undefined): string {
  return (
    `Secure sign-in unavailable: this app window is not a secure context (origin ${origin || "unknown"}). ` +
    "This is an app packaging bug — please report it."
  );
}

/** The text for a sign-in callback's `error`, for the kind of client that started it. */
export function callbackErrorText(error: string, client: ClientKind, webHost: string): string {
  if (error === "registration_closed") return client === "desktop" ? registerFirstText(webHost) : ASK_ADMINISTRATOR_TEXT;
  if (error === "webmail") return WEBMAIL_TEXT;
  return SIGN_IN_FAILED_TEXT;
}

import { ASK_ADMINISTRATOR_TEXT, SIGN_IN_FAILED_TEXT, WEBMAIL_TEXT, registerFirstText } from "../../lib/auth/signInTexts";
import { webHost } from "../../lib/auth/settings";

/** The text for the `error` the Service sent the page back with; nothing without one. */
export function errorTextForQuery(error: string | null, inHost: boolean): string | null {
  if (error === null || error === "") return null;
  if (error === "webmail") return WEBMAIL_TEXT;
  if (error === "registration_closed") return inHost ? registerFirstText(webHost()) : ASK_ADMINISTRATOR_TEXT;
  return SIGN_IN_FAILED_TEXT;
}

// The renewal call and how its answer is read. Only a definite refusal of
// the credential ends the session; anything that may pass (no network, a
// Service in trouble, a reply mangled on the way, no answer in time) keeps
// the tokens so a later call can try again.
import { apiErrorFromReply } from "../api/errors";
import { serviceBaseUrl } from "../config";

export type RenewalReply = { kind: "answered"; body: unknown } | { kind: "refused" } | { kind: "unavailable" };

/** The Service's codes for a refresh credential it will never accept again. */
export const REFUSAL_CODES: ReadonlySet<string> = new Set([
  "INVALID_REFRESH_TOKEN",
  "SESSION_ENDED",
  "REFRESH_TOKEN_REUSED",
  "INSTALLATION_MISMATCH",
  "NO_SESSION",
]);

/**
 * A renewal holds the lock every window waits on, so one that hangs must
 * give up rather than keep them all waiting.
 */
export const RENEWAL_TIMEOUT_MS = 30_000;

export function isRefusal(status: number, code: string | undefined): boolean {
  return status === 401 || (code !== undefined && REFUSAL_CODES.has(code));
}

export async function postRenewal(path: string, body?: unknown): Promise<RenewalReply> {
  let response: Response;
  try {
    response = await fetch(`${serviceBaseUrl()}${path}`, {
      method: "POST",
      credentials: "include",
      headers: body === undefined ? {} : { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(RENEWAL_TIMEOUT_MS),
    });
  } catch {
    return { kind: "unavailable" };
  }
  if (!response.ok) {
    const text = await response.text().catch(() => "");
    const { code } = apiErrorFromReply(response.status, response.statusText, text);
    return isRefusal(response.status, code) ? { kind: "refused" } : { kind: "unavailable" };
  }
  try {
    return { kind: "answered", body: await response.json() };
  } catch {
    return { kind: "unavailable" };
  }
}

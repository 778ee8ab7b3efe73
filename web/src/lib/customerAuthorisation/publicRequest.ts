// Requests for pages a customer opens from a link, without an account. They
// go to the same Service base as the signed-in application but never carry
// its credentials: no Authorization header and no cookies, so a link opened
// in a browser where someone is signed in acts exactly as it would anywhere
// else. Nothing here may import the session modules.
import { serviceBaseUrl } from "../config";

/** A refusal from the Service, with the text it gave or a plain fallback. */
export class PublicRequestError extends Error {
  readonly status: number;

  constructor(status: number, message: string) {
    super(message);
    this.name = "PublicRequestError";
    this.status = status;
  }
}

export interface PublicRequestOptions {
  method?: "GET" | "POST";
  /** Sent as JSON. */
  body?: unknown;
}

async function errorText(response: Response): Promise<string> {
  try {
    const error: unknown = ((await response.json()) as { error?: unknown } | null)?.error;
    if (typeof error === "string" && error.trim() !== "") return error;
  } catch {
    // Not JSON: the status alone says what happened.
  }
  return `Request failed (${response.status})`;
}

/** Resolves with the parsed JSON reply (undefined for 204); rejects with `PublicRequestError` for a refusal. */
export async function publicRequest(path: string, { method = "GET", body }: PublicRequestOptions = {}): Promise<unknown> {
  const response = await fetch(`${serviceBaseUrl()}${path}`, {
    method,
    headers: { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
    credentials: "omit",
  });
  if (!response.ok) throw new PublicRequestError(response.status, await errorText(response));
  if (response.status === 204) return undefined;
  return response.json();
}

/**
 * What a page says about a failed public call: the Service's own text for a
 * refusal, the page's fallback for anything else (no network, a reply of the
 * wrong shape), never a browser's internal message.
 */
export function publicFailureText(error: unknown, fallback: string): string {
  return error instanceof PublicRequestError ? error.message : fallback;
}

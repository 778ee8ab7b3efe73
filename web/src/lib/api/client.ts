// The one request wrapper for authenticated Service calls. Pages never build
// requests: each call has its own small function in this folder.
import { serviceBaseUrl } from "../config";
import { isDesktopHost } from "../host/bridge";
import { refreshSessionOnce } from "../session/renewal";
import { clearSession } from "../session/session";
import { getActiveTokenProvider } from "../session/tokenProviders";
import { notifyTimeEntriesChanged } from "../timeEntriesSignal";
import { apiErrorFromReply, OfflineError } from "./errors";

export { ApiError, OfflineError } from "./errors";

export interface RequestOptions {
  method?: string;
  headers?: Record<string, string>;
  /** Already a JSON string. */
  body?: string;
}

export const NON_JSON_REPLY_MESSAGE = "API returned non-JSON response (misrouted request?)";
export const SESSION_EXPIRED_MESSAGE = "Session expired";

/** Leaves for the sign-in page; replaceable so tests can observe it. */
export const signInNavigation = {
  go(): void {
    if (isDesktopHost()) {
      window.location.hash = "#/login";
    } else {
      window.location.assign("/login");
    }
  },
};

function hasHeader(headers: Record<string, string>, name: string): boolean {
  const wanted = name.toLowerCase();
  return Object.keys(headers).some((key) => key.toLowerCase() === wanted);
}

async function send(path: string, options: RequestOptions, isRetry: boolean): Promise<unknown> {
  const provider = getActiveTokenProvider();
  const token = await provider.getAccessToken();
  const headers: Record<string, string> = { ...options.headers };
  if (token) headers.Authorization = `Bearer ${token}`;
  if (options.body !== undefined && !hasHeader(headers, "Content-Type")) {
    headers["Content-Type"] = "application/json";
  }

  const response = await fetch(`${serviceBaseUrl()}${path}`, {
    method: options.method ?? "GET",
    headers,
    body: options.body,
    credentials: "include",
  });

  if (response.status === 401 && !isRetry) {
    const renewal = await refreshSessionOnce();
    if (renewal === "renewed") return send(path, options, true);
    // Only a refused renewal ends the session; one that could not be done
    // now keeps every token and leaves the next call to try again.
    if (renewal === "unavailable") throw new OfflineError();
    try {
      await provider.clear();
    } catch {
      // Clearing is best effort; the session below is cleared regardless.
    }
    clearSession();
    signInNavigation.go();
    throw new Error(SESSION_EXPIRED_MESSAGE);
  }

  if (!response.ok) {
    const text = await response.text().catch(() => "");
    throw apiErrorFromReply(response.status, response.statusText, text);
  }
  if (response.status === 204) return undefined;
  const contentType = response.headers.get("Content-Type") ?? "";
  if (!contentType.toLowerCase().includes("json")) throw new Error(NON_JSON_REPLY_MESSAGE);
  return response.json();
}

export function apiRequest<T = unknown>(path: string, options: RequestOptions = {}): Promise<T> {
  return send(path, options, false) as Promise<T>;
}

/** For every call that changes time entries or the timer: other views reload after it. */
export async function requestAndNotify<T = unknown>(path: string, options: RequestOptions = {}): Promise<T> {
  const result = await apiRequest<T>(path, options);
  notifyTimeEntriesChanged();
  return result;
}

/**
 * Calls that need no session (public pages): no token, the platform's
 * default cookie policy.
 */
export async function publicRequest<T = unknown>(path: string, options: RequestOptions = {}): Promise<T> {
  const response = await fetch(`${serviceBaseUrl()}${path}`, {
    method: options.method ?? "GET",
    headers: { "Content-Type": "application/json", ...options.headers },
    body: options.body,
  });
  if (!response.ok) {
    let error: unknown;
    try {
      error = ((await response.json()) as { error?: unknown } | null)?.error;
    } catch {
      error = undefined;
    }
    throw new Error(typeof error === "string" ? error : `Request failed (${response.status})`);
  }
  if (response.status === 204) return undefined as T;
  return (await response.json()) as T;
}

export function jsonBody(value: unknown): string {
  return JSON.stringify(value);
}

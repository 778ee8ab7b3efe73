import { ApiError, errorMessageFromBody } from "../api/errors";

/**
 * What a failed call shows: the Service's own message when its reply had
 * one, the offline notice when the session could not be renewed, else the
 * page's words for the failure (never a bare status line).
 */
export function failureText(failure: unknown, fallback: string): string {
  if (failure instanceof ApiError) return errorMessageFromBody(failure.body, fallback);
  if (failure instanceof TypeError && failure.name === "OfflineError") return failure.message;
  return fallback;
}

import { ApiError } from "../api/client";
import { errorMessageFromBody } from "../api/errors";

/**
 * What a failed call shows: the Service's own message when its reply gave
 * one, else the screen's fallback. Other errors (an answer of the wrong
 * shape, a lost connection) show the fallback rather than their internals.
 */
export function failureText(failure: unknown, fallback: string): string {
  if (failure instanceof ApiError) return errorMessageFromBody(failure.body, "") || fallback;
  return fallback;
}

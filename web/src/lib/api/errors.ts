// How a Service error reply becomes one message and an optional code.

export class ApiError extends Error {
  readonly status: number;
  readonly body: unknown;
  readonly code: string | undefined;

  constructor(status: number, message: string, body: unknown, code?: string) {
    super(message);
    this.name = "ApiError";
    this.status = status;
    this.body = body;
    this.code = code;
  }

  get details(): unknown {
    return this.body;
  }
}

export const OFFLINE_MESSAGE = "Offline — your session could not be renewed just now. It will be tried again.";

/**
 * A call that could not be made because the session could not be renewed
 * for a reason that may pass (no network, a Service in trouble, a keychain
 * that did not answer). Nothing was cleared; the next call tries again. It
 * is a TypeError, like the one fetch throws without a network, so callers
 * that treat a lost connection as "offline" (and keep queued work) treat
 * this the same way.
 */
export class OfflineError extends TypeError {
  constructor(message: string = OFFLINE_MESSAGE) {
    super(message);
    this.name = "OfflineError";
  }
}

function asRecord(value: unknown): Record<string, unknown> | undefined {
  return value !== null && typeof value === "object" && !Array.isArray(value)
    ? (value as Record<string, unknown>)
    : undefined;
}

function nonEmptyString(value: unknown): string | undefined {
  return typeof value === "string" && value !== "" ? value : undefined;
}

/** One value of `message` or `error` turned into text, by shape. */
export function messageText(value: unknown, fallback: string): string {
  const text = nonEmptyString(value);
  if (text !== undefined) return text;
  if (Array.isArray(value)) {
    const parts = value.map((item) => messageText(item, "")).filter((part) => part !== "");
    return parts.length > 0 ? parts.join("; ") : fallback;
  }
  const record = asRecord(value);
  if (record) {
    return nonEmptyString(record.message) ?? nonEmptyString(record.error) ?? JSON.stringify(record);
  }
  return fallback;
}

export function errorFallbackText(status: number, statusText: string): string {
  const trimmed = statusText.trim();
  return trimmed !== "" ? trimmed : `Request failed (HTTP ${status})`;
}

export function errorMessageFromBody(body: unknown, fallback: string): string {
  const record = asRecord(body);
  if (!record) return fallback;
  const source = record.message !== undefined && record.message !== null ? record.message : record.error;
  return messageText(source, fallback);
}

export function errorCodeFromBody(body: unknown): string | undefined {
  const record = asRecord(body);
  if (!record) return undefined;
  if (typeof record.code === "string") return record.code;
  if (typeof record.error === "string" && typeof record.message === "string") return record.error;
  return undefined;
}

/** Builds the ApiError for a non-success reply whose body text was read. */
export function apiErrorFromReply(status: number, statusText: string, bodyText: string): ApiError {
  let body: unknown;
  try {
    body = JSON.parse(bodyText);
  } catch {
    body = { error: statusText };
  }
  const message = errorMessageFromBody(body, errorFallbackText(status, statusText));
  return new ApiError(status, message, body, errorCodeFromBody(body));
}

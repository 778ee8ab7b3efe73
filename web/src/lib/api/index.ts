// The `api` module: the request wrapper and one small function per Service call.
export { ApiError, apiRequest, jsonBody, publicRequest, requestAndNotify, type RequestOptions } from "./client";
export * from "./auth";
export * from "./orgs";
export * from "./clientSummary";
export { newIdempotencyKey } from "../idempotency";
export { notifyTimeEntriesChanged, onTimeEntriesChanged } from "../timeEntriesSignal";
export { clearSession, getSession, saveSession } from "../session/session";
export { refreshSessionOnce, restoreSession } from "../session/renewal";
export {
  getActiveTokenProvider,
  registerWebTokenProvider,
  storeNativeTokens,
  type TokenProvider,
} from "../session/tokenProviders";
export * from "../time/api";
export * from "../clients/api";

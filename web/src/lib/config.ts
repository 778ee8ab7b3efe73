import { isDesktopHost } from "./host/bridge";

/** Where the desktop host's pages reach the Service unless the build says otherwise. */
export const DEFAULT_HOST_SERVICE_BASE_URL = "http://127.0.0.1:8787/api";

interface PageLocation {
  protocol: string;
  origin: string;
}

/**
 * Turns a configured base into an absolute URL without a trailing "/".
 * A base without a scheme is taken relative to the page's origin.
 */
export function normaliseServiceBase(base: string, origin: string): string {
  const trimmed = base.trim();
  const absolute = /^https?:\/\//i.test(trimmed) ? trimmed : new URL(trimmed, origin).toString();
  return absolute.replace(/\/+$/, "");
}

/**
 * The browser application is served by the Service itself, so a page loaded
 * over http(s) outside the host talks to its own origin's "/api". Inside the
 * host (custom scheme) the build setting decides.
 */
export function resolveServiceBaseUrl(
  setting: string | undefined,
  location: PageLocation,
  inHost: boolean,
): string {
  const servedOverHttp = location.protocol === "http:" || location.protocol === "https:";
  if (!inHost && servedOverHttp) return normaliseServiceBase("/api", location.origin);
  const configured = setting && setting.trim() !== "" ? setting : DEFAULT_HOST_SERVICE_BASE_URL;
  const origin = servedOverHttp ? location.origin : "http://127.0.0.1";
  return normaliseServiceBase(configured, origin);
}

export function serviceBaseUrl(): string {
  return resolveServiceBaseUrl(import.meta.env.VITE_SERVICE_BASE_URL, window.location, isDesktopHost());
}

// How a companion app signed in to the person's account is described on
// their settings page.
import type { SignedInApp } from "../api/auth";

const CLIENT_LABELS: Record<string, string> = {
  desktop: "Desktop app",
  ios: "iPhone or iPad app",
  android: "Android app",
};

export function clientLabel(client: string): string {
  return CLIENT_LABELS[client] ?? "Companion app";
}

export function appName(app: SignedInApp): string {
  return app.deviceName?.trim() || clientLabel(app.client);
}

/**
 * The line under the name: the kind of app when the name was the device's,
 * then when it was last used (falling back to when it signed in).
 */
export function appDetail(app: SignedInApp, locale?: string): string {
  const prefix = app.deviceName?.trim() ? `${clientLabel(app.client)} · ` : "";
  const when = new Date(app.lastUsedAt ?? app.createdAt);
  const active = Number.isNaN(when.getTime())
    ? "Recently active"
    : `Last active ${new Intl.DateTimeFormat(locale, { dateStyle: "medium" }).format(when)}`;
  return prefix + active;
}

import type { SignedInApp } from "../api/auth";
import { appDetail, appName } from "./signedInApps";

const app = (changes: Partial<SignedInApp>): SignedInApp => ({
  id: "s1",
  client: "desktop",
  deviceName: null,
  createdAt: "2026-03-02T10:00:00Z",
  lastUsedAt: null,
  ...changes,
});

test.each<[string, Partial<SignedInApp>, string, string]>([
  ["an unnamed phone", { client: "ios" }, "iPhone or iPad app", "Last active 2 Mar 2026"],
  ["a named desktop", { deviceName: "Ada's laptop" }, "Ada's laptop", "Desktop app · Last active 2 Mar 2026"],
  ["a later use wins over sign-in", { client: "android", lastUsedAt: "2026-04-09T10:00:00Z" }, "Android app", "Last active 9 Apr 2026"],
  ["an unreadable date", { createdAt: "soon" }, "Desktop app", "Recently active"],
])("%s", (_case, changes, name, detail) => {
  expect(appName(app(changes))).toBe(name);
  expect(appDetail(app(changes), "en-AU")).toBe(detail);
});

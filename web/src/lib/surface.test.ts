import { surfaceCapabilities } from "./surface";

describe("surface capabilities", () => {
  it.each([
    ["host, phone", true, "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0)", { surface: "mobile-app", desktopChrome: false, idleDetection: false, mobileTimerNotifications: true, fullAppLink: false }],
    ["host, Android tablet", true, "Mozilla/5.0 (Linux; ANDROID 14)", { surface: "mobile-app", mobileTimerNotifications: true }],
    ["host, desktop", true, "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit", { surface: "desktop-popover", desktopChrome: true, desktopPreferences: true, desktopUpdater: true, idleDetection: true, mobileTimerNotifications: false, fullAppLink: true }],
    ["browser on a phone", false, "Mozilla/5.0 (iPad)", { surface: "web-compact", desktopChrome: false, mobileTimerNotifications: false, fullAppLink: true }],
  ])("%s", (_, inHost, userAgent, expected) => {
    expect(surfaceCapabilities(inHost, userAgent)).toMatchObject(expected);
  });
});

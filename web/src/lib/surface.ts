import { isDesktopHost } from "./host/bridge";

export type Surface = "mobile-app" | "desktop-popover" | "web-compact";

export interface SurfaceCapabilities {
  surface: Surface;
  desktopChrome: boolean;
  desktopPreferences: boolean;
  desktopUpdater: boolean;
  idleDetection: boolean;
  mobileTimerNotifications: boolean;
  fullAppLink: boolean;
}

export function isMobileUserAgent(userAgent: string): boolean {
  return /android|iphone|ipad|ipod/i.test(userAgent);
}

export function surfaceCapabilities(inHost: boolean, userAgent: string): SurfaceCapabilities {
  if (inHost && isMobileUserAgent(userAgent)) {
    return { surface: "mobile-app", desktopChrome: false, desktopPreferences: false, desktopUpdater: false, idleDetection: false, mobileTimerNotifications: true, fullAppLink: false };
  }
  const desktop = inHost;
  return {
    surface: desktop ? "desktop-popover" : "web-compact",
    desktopChrome: desktop,
    desktopPreferences: desktop,
    desktopUpdater: desktop,
    idleDetection: desktop,
    mobileTimerNotifications: false,
    fullAppLink: true,
  };
}

let computed: SurfaceCapabilities | undefined;

/** Computed once: neither input changes while the page lives. */
export function currentSurface(): SurfaceCapabilities {
  computed ??= surfaceCapabilities(isDesktopHost(), navigator.userAgent);
  return computed;
}

// What the Android back button does in the companion: it closes the topmost
// open panel, and only from the home state sends the app to the background.
import { isMobileUserAgent } from "../surface";

export type AndroidBackAction = "close-settings" | "close-favourites" | "close-manual" | "home";

export const ANDROID_BACK_EVENT = "android-back-button";

export interface OpenPanels {
  settingsOpen: boolean;
  favouritesOpen: boolean;
  entryFormOpen: boolean;
}

export function compactAndroidBackAction({ settingsOpen, favouritesOpen, entryFormOpen }: OpenPanels): AndroidBackAction {
  if (settingsOpen) return "close-settings";
  if (favouritesOpen) return "close-favourites";
  if (entryFormOpen) return "close-manual";
  return "home";
}

export function isAndroidUserAgent(userAgent: string): boolean {
  return isMobileUserAgent(userAgent) && /android/i.test(userAgent);
}

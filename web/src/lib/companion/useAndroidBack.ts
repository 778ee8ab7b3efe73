// Obeys the mobile shell's back-button event on Android, acting on the panels
// open when it arrives.
import { useEffect, useLayoutEffect, useRef } from "react";
import { hostQuiet, listenHost } from "../host/bridge";
import { ANDROID_BACK_EVENT, compactAndroidBackAction, type OpenPanels } from "./androidBack";

export interface PanelClosers {
  closeSettings: () => void;
  closeFavourites: () => void;
  closeEntryForm: () => void;
}

export function useAndroidBack(enabled: boolean, panels: OpenPanels, closers: PanelClosers): void {
  const latest = useRef({ panels, closers });
  useLayoutEffect(() => {
    latest.current = { panels, closers };
  });

  useEffect(() => {
    if (!enabled) return;
    let wanted = true;
    let release: (() => void) | undefined;
    const onBack = () => {
      const { panels: open, closers: close } = latest.current;
      switch (compactAndroidBackAction(open)) {
        case "close-settings":
          return close.closeSettings();
        case "close-favourites":
          return close.closeFavourites();
        case "close-manual":
          return close.closeEntryForm();
        case "home":
          void hostQuiet("move_app_to_background");
      }
    };
    listenHost(ANDROID_BACK_EVENT, onBack, () => wanted)
      .then((unlisten) => {
        if (wanted) release = unlisten;
        else unlisten();
      })
      .catch(() => undefined);
    return () => {
      wanted = false;
      release?.();
    };
  }, [enabled]);
}

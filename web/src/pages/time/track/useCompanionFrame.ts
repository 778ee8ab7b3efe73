// What the companion sets on the page around it: the surface mark on the
// root element (dialogs render outside the view and must size their targets
// too) and, inside the shell, the product's name as document and window
// title, since the companion is the whole application there.
import { useEffect } from "react";
import { PRODUCT_NAME } from "../../../lib/documentTitle";
import { hostWindow } from "../../../lib/host/bridge";
import type { SurfaceCapabilities } from "../../../lib/surface";

export function useCompanionFrame({ surface, desktopChrome }: SurfaceCapabilities): void {
  useEffect(() => {
    const root = document.documentElement;
    root.dataset.surface = surface;
    return () => {
      delete root.dataset.surface;
    };
  }, [surface]);

  useEffect(() => {
    if (!desktopChrome) return;
    document.title = PRODUCT_NAME;
    hostWindow.setTitle(PRODUCT_NAME).catch(() => undefined);
  }, [desktopChrome]);
}

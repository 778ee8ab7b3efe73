import { useEffect } from "react";
import { useLocation } from "react-router";
import { documentTitle } from "../lib/documentTitle";
import { pageTitleForPath } from "./routes/titles";

/** Sets the window title on every path change; pages may refine it. */
export function TitleSync() {
  const { pathname } = useLocation();
  useEffect(() => {
    document.title = documentTitle(pageTitleForPath(pathname));
  }, [pathname]);
  return null;
}

import { useState } from "react";
import { readLocal, writeLocal } from "../../../lib/storage/localStore";
import { ACTIVITY_VIEWS, type ActivityView } from "./weekGrid";

export const WEEK_VIEW_KEY = "ov_week_activity_view";

function readView(): ActivityView {
  const stored = readLocal(WEEK_VIEW_KEY);
  return (ACTIVITY_VIEWS as readonly string[]).includes(stored ?? "") ? (stored as ActivityView) : "active";
}

/** The week's activity view, kept across visits; anything unknown reads as "active". */
export function usePersistedWeekView(): [ActivityView, (view: ActivityView) => void] {
  const [view, setView] = useState(readView);
  return [
    view,
    (next) => {
      writeLocal(WEEK_VIEW_KEY, next);
      setView(next);
    },
  ];
}

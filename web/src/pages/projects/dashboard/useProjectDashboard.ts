import { useCallback, useEffect, useRef, useState } from "react";
import { ApiError } from "../../../lib/api/client";
import { getDashboardSmartsheet, getProjectDashboard, type ProjectDashboard } from "../../../lib/projects/dashboardApi";
import { failureText } from "../../../lib/projects/failureText";
import { onTimeEntriesChanged } from "../../../lib/timeEntriesSignal";

export interface DashboardState {
  dashboard: ProjectDashboard | undefined;
  notFound: boolean;
  /** The message of the last failed load; what was shown stays. */
  error: string | undefined;
  smartsheetLoading: boolean;
  reload: () => Promise<void>;
}

const LOAD_FAILED = "Failed to load project dashboard";

/**
 * The dashboard answer of one project, reloaded when time entries change
 * anywhere; the Smartsheet part follows when it can matter. Only the newest
 * load may write, so a slow answer never overwrites a fresher one.
 */
export function useProjectDashboard(projectId: string, smartsheetOn: boolean): DashboardState {
  const [dashboard, setDashboard] = useState<ProjectDashboard | undefined>();
  const [notFound, setNotFound] = useState(false);
  const [error, setError] = useState<string | undefined>();
  const [smartsheetLoading, setSmartsheetLoading] = useState(false);
  const latest = useRef(0);
  // Read when an answer arrives, so that the switches arriving after the
  // first render do not start a second load of a possibly large answer.
  const smartsheet = useRef(smartsheetOn);
  useEffect(() => {
    smartsheet.current = smartsheetOn;
  }, [smartsheetOn]);

  const reload = useCallback((): Promise<void> => {
    const request = ++latest.current;
    const current = () => request === latest.current;
    const loadSmartsheet = (loaded: ProjectDashboard): Promise<void> | undefined => {
      if (!smartsheet.current || !(loaded.smartsheet.discoveredFromSmartsheet || loaded.smartsheet.links.length > 0)) return undefined;
      setSmartsheetLoading(true);
      return getDashboardSmartsheet(projectId)
        .then(
          (part) => {
            if (current()) setDashboard((shown) => (shown ? { ...shown, smartsheet: part } : shown));
          },
          // The dashboard's own Smartsheet part stays.
          () => undefined,
        )
        .finally(() => current() && setSmartsheetLoading(false));
    };
    return getProjectDashboard(projectId).then(
      (loaded) => {
        if (!current()) return;
        setDashboard(loaded);
        setNotFound(false);
        setError(undefined);
        return loadSmartsheet(loaded);
      },
      (failure: unknown) => {
        if (!current()) return;
        if (failure instanceof ApiError && failure.status === 404) setNotFound(true);
        else setError(failureText(failure, LOAD_FAILED));
      },
    );
  }, [projectId]);

  useEffect(() => {
    let live = true;
    const stop = onTimeEntriesChanged(() => void reload());
    // The first load starts once the effect is in place; its answers arrive in callbacks.
    queueMicrotask(() => live && void reload());
    return () => {
      live = false;
      stop();
      latest.current += 1;
    };
  }, [reload]);

  return { dashboard, notFound, error, smartsheetLoading, reload };
}

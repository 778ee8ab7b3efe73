import { useCallback, useEffect, useRef, useState } from "react";
import { ApiError } from "../../lib/api/client";
import { getClientDashboard } from "../../lib/clients/api";
import type { ClientDashboard } from "../../lib/clients/schemas";
import { failureText } from "../../lib/projects/failureText";

export const LOAD_FAILED = "Failed to load client workspace";

export interface WorkspaceState {
  dashboard: ClientDashboard | undefined;
  loading: boolean;
  notFound: boolean;
  /** The last failed load's message; what was shown stays. */
  error: string | undefined;
  dismissError: () => void;
  reload: () => Promise<void>;
}

/**
 * The aggregate of one client. Only the newest load may write, so a slow
 * answer (an earlier load, or another client's after the route changed) never
 * replaces a fresher one.
 */
export function useClientWorkspace(clientId: string): WorkspaceState {
  const [dashboard, setDashboard] = useState<ClientDashboard | undefined>();
  const [loading, setLoading] = useState(true);
  const [notFound, setNotFound] = useState(false);
  const [error, setError] = useState<string | undefined>();
  const latest = useRef(0);

  const reload = useCallback((): Promise<void> => {
    const request = ++latest.current;
    const current = () => request === latest.current;
    return getClientDashboard(clientId)
      .then(
        (loaded) => {
          if (!current()) return;
          setDashboard(loaded);
          setNotFound(false);
          setError(undefined);
        },
        (failure: unknown) => {
          if (!current()) return;
          if (failure instanceof ApiError && failure.status === 404) {
            setDashboard(undefined);
            setNotFound(true);
          } else setError(failureText(failure, LOAD_FAILED));
        },
      )
      .finally(() => current() && setLoading(false));
  }, [clientId]);

  useEffect(() => {
    let live = true;
    queueMicrotask(() => live && void reload());
    return () => {
      live = false;
      latest.current += 1;
    };
  }, [reload]);

  const dismissError = useCallback(() => setError(undefined), []);
  return { dashboard, loading, notFound, error, dismissError, reload };
}

import { useCallback, useEffect, useRef, useState } from "react";
import { failureText } from "../../lib/admin/failureText";
import { fetchClientSummary, peekClientSummary, type ClientSummary } from "../../lib/api/clientSummary";

export interface ClientSummaries {
  /** Undefined until a list is known (from the cache or the Service). */
  summaries: ClientSummary[] | undefined;
  /** When the shown list arrived: request ages count from here. */
  loadedAt: number;
  error: string | undefined;
  dismissError: () => void;
  /** Asks the Service again, past the cache. */
  refresh: () => void;
}

/**
 * The portfolio's list: a cached one shows at once and is refreshed behind
 * it, else the Service is asked. Only the newest request's answer is used, so
 * a slow early answer never replaces a later one; a failure keeps the list.
 */
export function useClientSummaries(): ClientSummaries {
  const [summaries, setSummaries] = useState<ClientSummary[] | undefined>(peekClientSummary);
  const [loadedAt, setLoadedAt] = useState(() => Date.now());
  const [error, setError] = useState<string | undefined>();
  const latest = useRef(0);

  const load = useCallback((refresh: boolean) => {
    const ticket = ++latest.current;
    fetchClientSummary(refresh).then(
      (data) => {
        if (ticket !== latest.current) return;
        setSummaries(data);
        setLoadedAt(Date.now());
        setError(undefined);
      },
      (failure: unknown) => {
        if (ticket === latest.current) setError(failureText(failure, "Failed to load clients"));
      },
    );
  }, []);

  useEffect(() => {
    load(peekClientSummary() !== undefined);
    return () => {
      // Answers still on their way belong to a page that is gone.
      latest.current += 1;
    };
  }, [load]);

  const refresh = useCallback(() => load(true), [load]);
  const dismissError = useCallback(() => setError(undefined), []);
  return { summaries, loadedAt, error, dismissError, refresh };
}

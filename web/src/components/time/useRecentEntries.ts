import { useCallback, useEffect, useRef, useState } from "react";
import { listRecentEntries } from "../../lib/time/api";
import type { RecentEntry } from "../../lib/time/model";
import { readRecentsCache, writeRecentsCache } from "../../lib/time/quickAdd";

/**
 * Recent combinations: the cached list at once, replaced (with the cache)
 * by the Service's answer; a failed request keeps the cached list.
 */
export function useRecentEntries(): { recents: RecentEntry[]; reload: () => void } {
  const [recents, setRecents] = useState<RecentEntry[]>(readRecentsCache);
  const latest = useRef(0);
  const reload = useCallback(() => {
    const request = ++latest.current;
    listRecentEntries().then(
      (loaded) => {
        if (request !== latest.current) return;
        writeRecentsCache(loaded);
        setRecents(loaded);
      },
      () => {},
    );
  }, []);
  useEffect(() => {
    reload();
    return () => {
      latest.current += 1;
    };
  }, [reload]);
  return { recents, reload };
}

import { useEffect, useState, useSyncExternalStore } from "react";
import type { OrgSettings } from "../api/orgs";
import { useSession } from "../session/useSession";
import { loadOrgSettings, peekOrgSettings, subscribeOrgSettings } from "./orgSettingsCache";

export interface OrgSettingsState {
  settings: OrgSettings | undefined;
  weekStartDay: number | undefined;
  /** Loading failed and no week start day is known from anywhere. */
  failed: boolean;
}

export function useOrgSettings(): OrgSettingsState {
  const settings = useSyncExternalStore(subscribeOrgSettings, peekOrgSettings);
  const session = useSession();
  const [loadFailed, setLoadFailed] = useState(false);

  useEffect(() => {
    if (settings) return;
    let current = true;
    loadOrgSettings().then(
      () => current && setLoadFailed(false),
      () => current && setLoadFailed(true),
    );
    return () => {
      current = false;
    };
  }, [settings]);

  const weekStartDay = settings?.weekStartDay ?? session?.org.weekStartDay;
  return { settings, weekStartDay, failed: loadFailed && !settings && weekStartDay === undefined };
}

import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { getOrgFeatures, type FeatureSettings, type FeatureState } from "../api/orgs";

export interface OrgFeatures {
  settings: FeatureSettings | undefined;
  loading: boolean;
  failed: boolean;
  enabled(key: string): boolean;
  visible(key: string): boolean;
  state(key: string): FeatureState | undefined;
  replaceSettings(settings: FeatureSettings): void;
  refresh(): Promise<void>;
}

function answersFor(settings: FeatureSettings | undefined) {
  // Until something is loaded (or when loading failed) everything counts as
  // on: the Service still refuses what is switched off.
  return {
    enabled: (key: string) => (settings ? settings.states[key]?.enabled === true : true),
    visible: (key: string) => (settings ? settings.states[key]?.visible === true : true),
    state: (key: string) => settings?.states[key],
  };
}

const NO_PROVIDER: OrgFeatures = {
  settings: undefined,
  loading: false,
  failed: false,
  ...answersFor(undefined),
  replaceSettings: () => {},
  refresh: async () => {},
};

const OrgFeatureContext = createContext<OrgFeatures>(NO_PROVIDER);

export function OrgFeatureProvider({ children }: { children: ReactNode }) {
  const [settings, setSettings] = useState<FeatureSettings | undefined>();
  const [loading, setLoading] = useState(true);
  const [failed, setFailed] = useState(false);
  const latest = useRef(0);

  // Starts a load; only the newest one may write its answer.
  const startLoad = useCallback((): Promise<void> => {
    const request = ++latest.current;
    return getOrgFeatures().then(
      (loaded) => {
        if (request !== latest.current) return;
        setSettings(loaded);
        setFailed(false);
        setLoading(false);
      },
      () => {
        if (request !== latest.current) return;
        setFailed(true);
        setLoading(false);
      },
    );
  }, []);

  useEffect(() => {
    void startLoad();
    return () => {
      // Answers after unmount are dropped.
      latest.current += 1;
    };
  }, [startLoad]);

  const refresh = useCallback(() => {
    setLoading(true);
    return startLoad();
  }, [startLoad]);

  const replaceSettings = useCallback((next: FeatureSettings) => {
    latest.current += 1;
    setSettings(next);
    setFailed(false);
    setLoading(false);
  }, []);

  const value = useMemo<OrgFeatures>(
    () => ({ settings, loading, failed, ...answersFor(settings), replaceSettings, refresh }),
    [settings, loading, failed, replaceSettings, refresh],
  );
  return <OrgFeatureContext.Provider value={value}>{children}</OrgFeatureContext.Provider>;
}

export function useOrgFeatures(): OrgFeatures {
  return useContext(OrgFeatureContext);
}

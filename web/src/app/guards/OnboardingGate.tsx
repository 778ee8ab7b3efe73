import { useEffect, useState, type ReactNode } from "react";
import { Navigate } from "react-router";
import { useOrgFeatures } from "../../lib/org/OrgFeatureProvider";
import { loadOrgSettings } from "../../lib/org/orgSettingsCache";
import { PREPARING_WORKSPACE, StatusScreen } from "../StatusScreen";

type Check = "checking" | "show" | "onboard";

/** Sends an organisation that has neither finished nor skipped setup to the setup guide. */
export function OnboardingGate({ children }: { children: ReactNode }) {
  const features = useOrgFeatures();
  // Wait for the switches: with the guide off, onboarding is never checked.
  const guideOn = !features.loading && features.enabled("setup_guide");
  const [check, setCheck] = useState<Check>("checking");

  useEffect(() => {
    if (!guideOn) return;
    let current = true;
    loadOrgSettings().then(
      (settings) => {
        if (!current) return;
        const pending = settings.onboardingCompletedAt == null && settings.onboardingSkippedAt == null;
        setCheck(pending ? "onboard" : "show");
      },
      () => current && setCheck("show"),
    );
    return () => {
      current = false;
    };
  }, [guideOn]);

  if (features.loading) return <StatusScreen text={PREPARING_WORKSPACE} />;
  if (!guideOn) return <>{children}</>;
  if (check === "checking") return <StatusScreen text={PREPARING_WORKSPACE} />;
  if (check === "onboard") return <Navigate to="/onboarding" replace />;
  return <>{children}</>;
}

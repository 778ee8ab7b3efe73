import type { ReactNode } from "react";
import { Navigate } from "react-router";
import { useOrgFeatures } from "../../lib/org/OrgFeatureProvider";
import { PREPARING_WORKSPACE, StatusScreen } from "../StatusScreen";

export function FeatureGate({ feature, children }: { feature: string; children: ReactNode }) {
  const features = useOrgFeatures();
  if (features.loading) return <StatusScreen text={PREPARING_WORKSPACE} />;
  if (!features.enabled(feature)) return <Navigate to="/day" replace />;
  return <>{children}</>;
}

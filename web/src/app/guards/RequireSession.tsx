import type { ReactNode } from "react";
import { Navigate, useLocation } from "react-router";
import { useSession } from "../../lib/session/useSession";
import { signInPathFor } from "../routes/returnPath";

export function RequireSession({ children }: { children: ReactNode }) {
  const session = useSession();
  const location = useLocation();
  if (!session) return <Navigate to={signInPathFor(location.pathname, location.search)} replace />;
  return <>{children}</>;
}

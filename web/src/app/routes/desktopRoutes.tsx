import { Navigate, Route, Routes } from "react-router";
import { OrgFeatureProvider } from "../../lib/org/OrgFeatureProvider";
import { RequireSession } from "../guards/RequireSession";
import { LazyPage } from "./LazyPage";
import { LoginPage, TrackPage } from "./pages";

/** Inside the desktop host only sign-in and the compact Track page exist. */
export function DesktopRoutes() {
  return (
    <Routes>
      <Route path="/login" element={<LazyPage page={LoginPage} />} />
      <Route
        path="/track"
        element={
          <RequireSession>
            <OrgFeatureProvider>
              <LazyPage page={TrackPage} />
            </OrgFeatureProvider>
          </RequireSession>
        }
      />
      <Route path="*" element={<Navigate to="/track" replace />} />
    </Routes>
  );
}

import { HashRouter } from "react-router";
import { DesktopRoutes } from "./routes/desktopRoutes";

export default function DesktopApp() {
  return (
    <HashRouter>
      <DesktopRoutes />
    </HashRouter>
  );
}

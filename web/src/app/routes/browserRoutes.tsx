import type { ReactElement } from "react";
import { Navigate, Outlet, Route, Routes } from "react-router";
import { Layout } from "../../components/layout/Layout";
import { OrgFeatureProvider } from "../../lib/org/OrgFeatureProvider";
import { FeatureGate } from "../guards/FeatureGate";
import { OnboardingGate } from "../guards/OnboardingGate";
import { RequireSession } from "../guards/RequireSession";
import { LazyPage } from "./LazyPage";
import {
  ActivitiesPage,
  ApprovalsPage,
  ClientsPage,
  ClientWorkspacePage,
  CustomerAuthorisationPage,
  DayPage,
  LoginPage,
  MySettingsPage,
  NotYetAvailablePage,
  OnboardingPage,
  OrgSettingsPage,
  PeoplePage,
  PhasesSettingsPage,
  PlatformAdminPage,
  ProjectDashboardPage,
  ProjectsPage,
  TemplatesPage,
  TrackPage,
  WeekPage,
} from "./pages";
import { ProjectEditRedirect, RedirectKeepingQuery } from "./redirects";

interface GuardedRoute {
  path: string;
  /** Shown by the not-available page until the route's page is built. */
  name: string;
  feature?: string;
  element?: ReactElement;
  /** Drawn without the sidebar frame (the compact Track view). */
  frameless?: boolean;
}

function notYetAvailable(name: string): ReactElement {
  return <LazyPage page={NotYetAvailablePage} title={name} />;
}

/** Pages behind the session, the feature provider and the onboarding check. */
export const GUARDED_BROWSER_ROUTES: GuardedRoute[] = [
  { path: "/day", name: "Day", element: <LazyPage page={DayPage} /> },
  { path: "/week", name: "Week", element: <LazyPage page={WeekPage} /> },
  { path: "/my-work", name: "My Work", feature: "my_work_items" },
  { path: "/projects", name: "Projects", element: <LazyPage page={ProjectsPage} /> },
  { path: "/projects/:id", name: "Project", element: <LazyPage page={ProjectDashboardPage} /> },
  { path: "/projects/:id/edit", name: "Project", element: <ProjectEditRedirect /> },
  { path: "/people", name: "People", element: <LazyPage page={PeoplePage} /> },
  { path: "/reports", name: "Reports", feature: "reporting" },
  { path: "/invoices", name: "Invoices", feature: "invoices" },
  { path: "/estimates", name: "Estimates", feature: "estimates" },
  { path: "/estimates/:id/proposal", name: "Proposal", feature: "estimates" },
  { path: "/settings/finance", name: "Finance settings", feature: "finance" },
  { path: "/expenses", name: "Expenses", feature: "expenses" },
  { path: "/approvals", name: "Approvals", feature: "approvals", element: <LazyPage page={ApprovalsPage} /> },
  { path: "/clients", name: "Clients", feature: "clients", element: <LazyPage page={ClientsPage} /> },
  { path: "/clients/:id", name: "Client", feature: "clients", element: <LazyPage page={ClientWorkspacePage} /> },
  { path: "/track", name: "Track time", element: <LazyPage page={TrackPage} />, frameless: true },
  { path: "/settings", name: "Org settings", element: <LazyPage page={OrgSettingsPage} /> },
  { path: "/my-settings", name: "My settings", element: <LazyPage page={MySettingsPage} /> },
  { path: "/settings/activities", name: "Activities", element: <LazyPage page={ActivitiesPage} /> },
  { path: "/settings/phases", name: "Phases", feature: "project_phases", element: <LazyPage page={PhasesSettingsPage} /> },
  { path: "/settings/project-templates", name: "Project templates", element: <LazyPage page={TemplatesPage} /> },
  { path: "/settings/migration", name: "Time tracking import", feature: "time_import" },
  { path: "/settings/smartsheet", name: "Smartsheet settings", feature: "smartsheet" },
  { path: "/platform-admin", name: "Platform admin", element: <LazyPage page={PlatformAdminPage} /> },
];

function guardedElement(route: GuardedRoute): ReactElement {
  const page = route.element ?? notYetAvailable(route.name);
  return route.feature ? <FeatureGate feature={route.feature}>{page}</FeatureGate> : page;
}

function SignedInTree() {
  return (
    <RequireSession>
      <OrgFeatureProvider>
        <Outlet />
      </OrgFeatureProvider>
    </RequireSession>
  );
}

function FramedTree() {
  return (
    <Layout>
      <Outlet />
    </Layout>
  );
}

function OnboardedTree() {
  return (
    <OnboardingGate>
      <Outlet />
    </OnboardingGate>
  );
}

export function BrowserRoutes() {
  return (
    <Routes>
      <Route path="/login" element={<LazyPage page={LoginPage} />} />
      {/* No guard: a customer decides from the link without an account. */}
      <Route path="/customer-authorisations/:token" element={<LazyPage page={CustomerAuthorisationPage} />} />
      <Route path="/members" element={<RedirectKeepingQuery to="/people" />} />
      <Route path="/smartsheet" element={<RedirectKeepingQuery to="/settings/smartsheet" />} />
      <Route element={<SignedInTree />}>
        <Route
          path="/onboarding"
          element={
            <FeatureGate feature="setup_guide">
              <LazyPage page={OnboardingPage} />
            </FeatureGate>
          }
        />
        <Route element={<OnboardedTree />}>
          {GUARDED_BROWSER_ROUTES.filter((route) => route.frameless).map((route) => (
            <Route key={route.path} path={route.path} element={guardedElement(route)} />
          ))}
          <Route element={<FramedTree />}>
            {GUARDED_BROWSER_ROUTES.filter((route) => !route.frameless).map((route) => (
              <Route key={route.path} path={route.path} element={guardedElement(route)} />
            ))}
          </Route>
        </Route>
      </Route>
      <Route path="*" element={<Navigate to="/day" replace />} />
    </Routes>
  );
}

// Each page is its own lazily loaded chunk. Routes whose page is not built
// yet share the one clearly marked "not available yet" page.
import { lazy } from "react";

export const LoginPage = lazy(() => import("../../pages/signin/LoginPage"));
export const NotYetAvailablePage = lazy(() => import("../NotYetAvailablePage"));
export const TrackPage = lazy(() => import("../../pages/time/TrackPage"));
export const DayPage = lazy(() => import("../../pages/time/day/DayPage"));
export const WeekPage = lazy(() => import("../../pages/time/week/WeekPage"));
export const ApprovalsPage = lazy(() => import("../../pages/time/approvals/ApprovalsPage"));
export const ProjectsPage = lazy(() => import("../../pages/projects/ProjectsPage"));
export const ProjectDashboardPage = lazy(() => import("../../pages/projects/dashboard/ProjectDashboardPage"));
export const ClientsPage = lazy(() => import("../../pages/clients/ClientsPage"));
export const PeoplePage = lazy(() => import("../../pages/admin/people/PeoplePage"));
export const OrgSettingsPage = lazy(() => import("../../pages/admin/settings/OrgSettingsPage"));
export const MySettingsPage = lazy(() => import("../../pages/admin/my-settings/MySettingsPage"));
export const OnboardingPage = lazy(() => import("../../pages/admin/onboarding/OnboardingPage"));
export const PlatformAdminPage = lazy(() => import("../../pages/platform/PlatformAdminPage"));
export const PhasesSettingsPage = lazy(() => import("../../pages/phases/PhasesSettingsPage"));
export const ActivitiesPage = lazy(() => import("../../pages/activities/ActivitiesPage"));
export const TemplatesPage = lazy(() => import("../../pages/templates/TemplatesPage"));
export const ClientWorkspacePage = lazy(() => import("../../pages/clients/ClientWorkspacePage"));
// Opened by customers without an account: it imports nothing of the
// session or the application frame, so it stays a small chunk of its own.
export const CustomerAuthorisationPage = lazy(() => import("../../pages/customerAuthorisation/CustomerAuthorisationPage"));

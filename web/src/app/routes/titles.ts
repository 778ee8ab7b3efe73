const PAGE_TITLES: Record<string, string> = {
  "/login": "Sign in",
  "/onboarding": "Workspace setup",
  "/day": "Day",
  "/week": "Week",
  "/my-work": "My Work",
  "/projects": "Projects",
  "/people": "People",
  "/members": "People",
  "/reports": "Reports",
  "/invoices": "Invoices",
  "/estimates": "Estimates",
  "/settings/finance": "Finance",
  "/expenses": "Expenses",
  "/approvals": "Approvals",
  "/clients": "Clients",
  "/track": "Track time",
  "/settings": "Org settings",
  "/my-settings": "My settings",
  "/settings/activities": "Activities",
  "/settings/phases": "Phases",
  "/settings/project-templates": "Project templates",
  "/settings/migration": "Time tracking import",
  "/settings/smartsheet": "Smartsheet",
  "/smartsheet": "Smartsheet",
  "/platform-admin": "Platform admin",
};

const PATTERN_TITLES: [RegExp, string][] = [
  [/^\/projects\/[^/]+(\/edit)?$/, "Project"],
  [/^\/clients\/[^/]+$/, "Client"],
  [/^\/estimates\/[^/]+\/proposal$/, "Proposal"],
  [/^\/customer-authorisations\/[^/]+$/, "Customer authorisation"],
];

/** The page title for a browser path, or undefined when the path has none. */
export function pageTitleForPath(pathname: string): string | undefined {
  const path = pathname === "/" ? pathname : pathname.replace(/\/+$/, "");
  const exact = PAGE_TITLES[path];
  if (exact) return exact;
  return PATTERN_TITLES.find(([pattern]) => pattern.test(path))?.[1];
}

// Which sidebar links a person sees: by role, feature switches, the personal
// work report and platform administration. Pure so the rules are tested alone.
import type { OrgRole } from "../../lib/types";

export interface NavLink {
  label: string;
  path: string;
  /** Active only on an exact match, not for paths below it. */
  exact?: boolean;
}

export interface NavGroup {
  label: string;
  links: NavLink[];
}

export interface NavContext {
  role: OrgRole | undefined;
  enabled: (feature: string) => boolean;
  myWorkConfigured: boolean;
  platformAdmin: boolean;
}

export function navigationGroups({ role, enabled, myWorkConfigured, platformAdmin }: NavContext): NavGroup[] {
  const manager = role === "admin" || role === "manager";
  const when = (shown: boolean, link: NavLink): NavLink[] => (shown ? [link] : []);
  const groups: NavGroup[] = [
    {
      label: "Time",
      links: [
        { label: "Day", path: "/day", exact: true },
        { label: "Week", path: "/week" },
        ...when(enabled("my_work_items") && myWorkConfigured, { label: "My Work", path: "/my-work" }),
        ...when(enabled("expenses"), { label: "Expenses", path: "/expenses" }),
      ],
    },
    {
      label: "Admin",
      links: [
        { label: "Projects", path: "/projects" },
        ...when(manager, { label: "People", path: "/people" }),
        ...when(manager && enabled("invoices"), { label: "Invoices", path: "/invoices" }),
        ...when(manager && enabled("estimates"), { label: "Estimates", path: "/estimates" }),
        ...when(manager && enabled("approvals"), { label: "Approvals", path: "/approvals" }),
        ...when(manager && enabled("clients"), { label: "Clients", path: "/clients" }),
        ...when(manager, { label: "Org settings", path: "/settings" }),
        ...when(role === "admin" && enabled("setup_guide"), { label: "Setup guide", path: "/onboarding" }),
      ],
    },
    { label: "Insights", links: when(enabled("reporting"), { label: "Reports", path: "/reports" }) },
    { label: "You", links: [{ label: "My settings", path: "/my-settings" }] },
    { label: "Platform", links: when(platformAdmin, { label: "Platform admin", path: "/platform-admin" }) },
  ];
  return groups.filter((group) => group.links.length > 0);
}

export function isLinkActive(link: NavLink, pathname: string): boolean {
  if (link.exact) return pathname === link.path;
  return pathname === link.path || pathname.startsWith(`${link.path}/`);
}

/** Apple platforms show the Command key in the search hint. */
export function searchShortcutHint(platform: string, userAgent: string): string {
  return /mac|iphone|ipad/i.test(platform) || userAgent.includes("Mac OS X") ? "⌘K" : "Ctrl+K";
}

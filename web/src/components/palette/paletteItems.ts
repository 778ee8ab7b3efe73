// The palette's items for a person: pages, actions, projects and activities.
// Actions are plain descriptions; the palette component runs them.
import type { OrgRole } from "../../lib/types";
import type { PaletteSection } from "./paletteRanking";

export type PaletteAction =
  | { kind: "navigate"; path: string }
  | { kind: "stop-timer" }
  | { kind: "open-project"; projectId: string };

export interface PaletteItem {
  id: string;
  section: PaletteSection;
  label: string;
  sublabel?: string;
  searchText?: string;
  action: PaletteAction;
  /** Projects offer "Add time" beside the main action. */
  addTimeProjectId?: string;
}

export interface PaletteSource {
  role: OrgRole | undefined;
  enabled: (feature: string) => boolean;
  timerRunning: boolean;
  projects: readonly { id: string; name: string; code?: string | null; clientId?: string | null }[];
  tasks: readonly { id: string; name: string }[];
  clients: readonly { id: string; name: string }[];
}

function page(label: string, path: string): PaletteItem {
  return { id: `nav:${path}`, section: "Navigate", label, action: { kind: "navigate", path } };
}

export function paletteItems({ role, enabled, timerRunning, projects, tasks, clients }: PaletteSource): PaletteItem[] {
  const manager = role === "admin" || role === "manager";
  const items: PaletteItem[] = [
    page("Day", "/day"),
    page("Week", "/week"),
    page("Projects", "/projects"),
    page("Activities settings", "/settings/activities"),
    page("My settings", "/my-settings"),
  ];
  if (enabled("expenses")) items.push(page("Expenses", "/expenses"));
  if (enabled("reporting")) items.push(page("Reports", "/reports"));
  if (manager) {
    items.push(page("People", "/people"), page("Org settings", "/settings"));
    const gated: [string, string, string][] = [
      ["invoices", "Invoices", "/invoices"],
      ["estimates", "Estimates", "/estimates"],
      ["approvals", "Approvals", "/approvals"],
      ["clients", "Clients", "/clients"],
      ["time_import", "Time tracking import", "/settings/migration"],
      ["smartsheet", "Smartsheet settings", "/settings/smartsheet"],
      ["finance", "Finance settings", "/settings/finance"],
    ];
    for (const [feature, label, path] of gated) if (enabled(feature)) items.push(page(label, path));
  }

  items.push(
    timerRunning
      ? { id: "action:stop", section: "Actions", label: "Stop running timer", action: { kind: "stop-timer" } }
      : { id: "action:start", section: "Actions", label: "Start timer…", action: { kind: "navigate", path: "/day" } },
    { id: "action:enter", section: "Actions", label: "Enter time", action: { kind: "navigate", path: "/day" } },
  );

  const showClients = enabled("clients");
  const clientNames = new Map(clients.map((c) => [c.id, c.name]));
  for (const project of projects) {
    const clientName = showClients && project.clientId ? clientNames.get(project.clientId) : undefined;
    const sublabel = [clientName, project.code].filter((part) => !!part).join(" · ");
    items.push({
      id: `project:${project.id}`,
      section: "Projects",
      label: project.name,
      sublabel: sublabel || undefined,
      searchText: [project.name, project.code, clientName].filter((part) => !!part).join(" "),
      action: { kind: "open-project", projectId: project.id },
      addTimeProjectId: project.id,
    });
  }
  for (const task of tasks) {
    items.push({
      id: `task:${task.id}`,
      section: "Tasks",
      label: task.name,
      action: { kind: "navigate", path: "/settings/activities" },
    });
  }
  return items;
}

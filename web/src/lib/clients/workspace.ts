// What the client workspace derives from its aggregate: the header's people,
// the project groups and setup badges, the contacts' access lines and the
// sections the page shows.
import { contactDisplayName, spacedLabel } from "./contactForm";
import type { ClientCommercialScope, ClientDashboard, ClientProject, Contact } from "./schemas";

export interface HeaderPerson {
  name: string;
  email: string | null;
}

export interface HeaderPeople {
  primary?: HeaderPerson;
  /** Only when the billing contact is another person than the primary one. */
  billing?: HeaderPerson;
}

const person = (contact: Contact): HeaderPerson => ({ name: contactDisplayName(contact), email: contact.email?.trim() || null });

export function headerPeople(contacts: readonly Contact[]): HeaderPeople {
  const primary = contacts.find((c) => c.isPrimary);
  const billing = contacts.find((c) => c.commercialRoles.includes("billing"));
  return {
    primary: primary && person(primary),
    billing: billing && billing !== primary ? person(billing) : undefined,
  };
}

export function isActiveProject(project: ClientProject): boolean {
  return project.isActive !== false && !project.archivedAt;
}

export function splitProjects(projects: readonly ClientProject[]): { active: ClientProject[]; archived: ClientProject[] } {
  return { active: projects.filter(isActiveProject), archived: projects.filter((p) => !isActiveProject(p)) };
}

/** One label per distinct setup state of the project's scopes, in first-seen order; none means unconfigured. */
export function setupBadges(scopes: readonly ClientCommercialScope[], projectId: string): string[] {
  const states = scopes.filter((s) => s.projectId === projectId).map((s) => spacedLabel(s.setupState?.trim() || "unconfigured"));
  return [...new Set(states)];
}

/** "Dates / managers": the dates joined by an en dash, then the managers or "No project manager". */
export function projectDates(project: ClientProject, formatDate: (date: string) => string): string {
  return [project.startsOn, project.endsOn]
    .filter((d): d is string => Boolean(d))
    .map(formatDate)
    .join(" – ");
}

export function projectManagers(project: ClientProject): string {
  const names = project.managers.map((m) => m.name.trim()).filter(Boolean);
  return names.length ? names.join(", ") : "No project manager";
}

/** "{project}: {capabilities}" for each grant of a contact. */
export function grantLines(contact: Contact, projects: readonly Pick<ClientProject, "id" | "name">[]): string[] {
  return contact.projectGrants.map((grant) => {
    const name = grant.projectName?.trim() || projects.find((p) => p.id === grant.projectId)?.name || "Project";
    return `${name}: ${grant.capabilities.map(spacedLabel).join(", ")}`;
  });
}

/** The authorisation requests section exists when there is something to show or to prepare. */
export function showsAuthorisations(dashboard: Pick<ClientDashboard, "authorisationRequests" | "capabilities">): boolean {
  return dashboard.authorisationRequests.length > 0 || dashboard.capabilities.canPrepareAuthorisationRequest;
}

export interface WorkspaceSection {
  id: string;
  label: string;
  /** Only when the page draws the section for this aggregate; always without. */
  shownFor?: (dashboard: ClientDashboard) => boolean;
}

const withFinancials = (dashboard: ClientDashboard) => dashboard.capabilities.canViewFinancials;

/** "Client sections", in navigation order. */
export const WORKSPACE_SECTIONS: readonly WorkspaceSection[] = [
  { id: "overview", label: "Overview" },
  { id: "projects", label: "Projects" },
  { id: "commercial", label: "Commercial", shownFor: withFinancials },
  { id: "authorisations", label: "Authorisations", shownFor: showsAuthorisations },
  { id: "billing", label: "Billing", shownFor: withFinancials },
  { id: "contacts", label: "Contacts" },
];

export function sectionsFor(dashboard: ClientDashboard): WorkspaceSection[] {
  return WORKSPACE_SECTIONS.filter((section) => section.shownFor?.(dashboard) ?? true);
}

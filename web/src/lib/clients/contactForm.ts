// The contact form's values and what they send: the contact body and the
// customer-access body. Pure, so every rule is tested without a page.
import type { ContactAccessBody, ContactBody, GrantBody } from "./api";
import { CONTACT_ROLES, GRANT_CAPABILITIES, type Contact, type ContactRole, type GrantCapability } from "./schemas";

export const NAME_REQUIRED = "First or last name is required";

export interface GrantDraft {
  capabilities: GrantCapability[];
  /** yyyy-mm-dd */
  effectiveFrom: string;
  /** yyyy-mm-dd, or "" for no expiry. */
  expiresOn: string;
}

export interface ContactFormValues {
  firstName: string;
  lastName: string;
  title: string;
  email: string;
  phoneOffice: string;
  phoneMobile: string;
  isPrimary: boolean;
  roles: ContactRole[];
  /** By project id; a project without a draft has no access. */
  grants: Record<string, GrantDraft>;
}

/** "billing" → "billing", "executive_sponsor" → "executive sponsor". */
export function spacedLabel(value: string): string {
  return value.replace(/_/g, " ");
}

/** First and last name joined by one space, empty parts left out; "—" without either. */
export function contactDisplayName(contact: Pick<Contact, "firstName" | "lastName">): string {
  const name = [contact.firstName, contact.lastName]
    .map((part) => (part ?? "").trim())
    .filter(Boolean)
    .join(" ");
  return name || "—";
}

export function utcToday(now: Date = new Date()): string {
  return now.toISOString().slice(0, 10);
}

const isRole = (value: string): value is ContactRole => (CONTACT_ROLES as readonly string[]).includes(value);
const isCapability = (value: string): value is GrantCapability => (GRANT_CAPABILITIES as readonly string[]).includes(value);

/** A new contact's form, or an existing one's values; unknown roles are dropped. */
export function contactFormValues(contact: Contact | undefined, today: string): ContactFormValues {
  const grants: Record<string, GrantDraft> = {};
  for (const grant of contact?.projectGrants ?? []) {
    const capabilities = grant.capabilities.filter(isCapability);
    if (capabilities.length === 0) continue;
    grants[grant.projectId] = {
      capabilities,
      effectiveFrom: grant.effectiveFrom ? grant.effectiveFrom.slice(0, 10) : today,
      expiresOn: grant.expiresAt ? grant.expiresAt.slice(0, 10) : "",
    };
  }
  return {
    firstName: contact?.firstName ?? "",
    lastName: contact?.lastName ?? "",
    title: contact?.title ?? "",
    email: contact?.email ?? "",
    phoneOffice: contact?.phoneOffice ?? "",
    phoneMobile: contact?.phoneMobile ?? "",
    isPrimary: contact?.isPrimary ?? false,
    roles: (contact?.commercialRoles ?? []).filter(isRole),
    grants,
  };
}

/** Ticks or unticks one capability; the dates start at today when the first one is ticked. */
export function toggleCapability(
  grants: Record<string, GrantDraft>,
  projectId: string,
  capability: GrantCapability,
  today: string,
): Record<string, GrantDraft> {
  const current = grants[projectId] ?? { capabilities: [], effectiveFrom: today, expiresOn: "" };
  const ticked = current.capabilities.includes(capability);
  const capabilities = ticked
    ? current.capabilities.filter((c) => c !== capability)
    : GRANT_CAPABILITIES.filter((c) => c === capability || current.capabilities.includes(c));
  return { ...grants, [projectId]: { ...current, capabilities } };
}

export function toggleRole(roles: readonly ContactRole[], role: ContactRole): ContactRole[] {
  return roles.includes(role) ? roles.filter((r) => r !== role) : CONTACT_ROLES.filter((r) => r === role || roles.includes(r));
}

/** The check made before anything is sent. */
export function contactFormError(values: ContactFormValues): string | undefined {
  return values.firstName.trim() || values.lastName.trim() ? undefined : NAME_REQUIRED;
}

const orNull = (text: string): string | null => text.trim() || null;

export function contactBody(values: ContactFormValues): ContactBody {
  return {
    firstName: orNull(values.firstName),
    lastName: orNull(values.lastName),
    title: orNull(values.title),
    email: orNull(values.email),
    phoneOffice: orNull(values.phoneOffice),
    phoneMobile: orNull(values.phoneMobile),
    isPrimary: values.isPrimary,
    commercialRoles: [...values.roles],
  };
}

/**
 * Roles with "primary" first for the primary contact; one grant per project
 * with at least one capability, so a project with none loses its grant. A
 * cleared start date starts the access today.
 */
export function contactAccessBody(values: ContactFormValues, today: string): ContactAccessBody {
  const grants: GrantBody[] = Object.entries(values.grants)
    .filter(([, draft]) => draft.capabilities.length > 0)
    .map(([projectId, draft]) => ({
      projectId,
      capabilities: [...draft.capabilities],
      effectiveFrom: `${draft.effectiveFrom || today}T00:00:00.000Z`,
      expiresAt: draft.expiresOn ? `${draft.expiresOn}T23:59:59.000Z` : null,
    }));
  return { roles: [...(values.isPrimary ? ["primary"] : []), ...values.roles], grants };
}

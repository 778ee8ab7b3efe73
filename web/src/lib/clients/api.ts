// Service calls of the clients pages, one function per call; replies are
// checked at the boundary.
import * as z from "zod/mini";
import { apiRequest, jsonBody } from "../api/client";
import {
  clientDashboardSchema,
  clientSchema,
  contactSchema,
  type Client,
  type ClientDashboard,
  type Contact,
} from "./schemas";

const segment = (id: string) => encodeURIComponent(id);

export async function listClients(): Promise<Client[]> {
  return z.array(clientSchema).parse(await apiRequest("/clients"));
}

export interface NewClientBody {
  name: string;
  /** Left out to take the organisation's default currency. */
  currency?: string;
}

export async function createClient(body: NewClientBody): Promise<Client> {
  return clientSchema.parse(await apiRequest("/clients", { method: "POST", body: jsonBody(body) }));
}

export interface ClientPatch {
  name?: string;
  currency?: string;
  is_active?: boolean;
}

/** Edits, archives (`is_active: false`) or reactivates a client. */
export async function updateClient(clientId: string, patch: ClientPatch): Promise<Client | undefined> {
  const reply = await apiRequest(`/clients/${segment(clientId)}`, { method: "PATCH", body: jsonBody(patch) });
  return reply === undefined || reply === null ? undefined : clientSchema.parse(reply);
}

export async function getClientDashboard(clientId: string): Promise<ClientDashboard> {
  return clientDashboardSchema.parse(await apiRequest(`/clients/${segment(clientId)}/dashboard`));
}

export async function listClientContacts(clientId: string): Promise<Contact[]> {
  return z.array(contactSchema).parse(await apiRequest(`/clients/${segment(clientId)}/contacts`));
}

/** The contact fields as sent: trimmed, an empty text as null. */
export interface ContactBody {
  firstName: string | null;
  lastName: string | null;
  title: string | null;
  email: string | null;
  phoneOffice: string | null;
  phoneMobile: string | null;
  isPrimary: boolean;
  commercialRoles: string[];
}

export async function createContact(clientId: string, body: ContactBody): Promise<Contact> {
  const reply = await apiRequest(`/clients/${segment(clientId)}/contacts`, { method: "POST", body: jsonBody(body) });
  return contactSchema.parse(reply);
}

export async function updateContact(contactId: string, body: ContactBody): Promise<Contact> {
  const reply = await apiRequest(`/clients/contacts/${segment(contactId)}`, { method: "PATCH", body: jsonBody(body) });
  return contactSchema.parse(reply);
}

export async function deleteContact(contactId: string): Promise<void> {
  await apiRequest(`/clients/contacts/${segment(contactId)}`, { method: "DELETE" });
}

export interface GrantBody {
  projectId: string;
  capabilities: string[];
  effectiveFrom: string;
  expiresAt: string | null;
}

/** Relationship roles ("primary" first for the primary contact) and grants. */
export interface ContactAccessBody {
  roles: string[];
  grants: GrantBody[];
}

/** Replaces the contact's roles and grants: a project left out loses its grant. */
export async function setContactAccess(contactId: string, body: ContactAccessBody): Promise<void> {
  await apiRequest(`/clients/contacts/${segment(contactId)}/commercial-access`, { method: "PATCH", body: jsonBody(body) });
}

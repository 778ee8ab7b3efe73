// A small in-memory Service for the client workspace tests: one client's
// aggregate and contacts, every write recorded.
import { render } from "@testing-library/react";
import { http, HttpResponse } from "msw";
import { MemoryRouter, Route, Routes } from "react-router";
import type { ClientCapabilities } from "../../lib/clients/schemas";
import { resetOrgSettingsCache } from "../../lib/org/orgSettingsCache";
import { orgSettings } from "../../test/features";
import { API, server } from "../../test/msw";
import ClientWorkspacePage from "./ClientWorkspacePage";

export const CLIENT_ID = "c-acme";

export const MANAGER: Partial<ClientCapabilities> = {
  canManageClient: true,
  canViewFinancials: true,
  canCreateInvoice: true,
  canAdministerCustomerAccess: true,
};

export interface Sent {
  method: string;
  path: string;
  body: unknown;
}

interface StoredContact {
  id: string;
  firstName: string | null;
  lastName: string | null;
  isPrimary: boolean;
  commercialRoles: string[];
  projectGrants: { projectId: string; capabilities: string[]; effectiveFrom: string; expiresAt: string | null }[];
  [key: string]: unknown;
}

export interface FakeService {
  sent: Sent[];
  writes: () => Sent[];
  contacts: StoredContact[];
  /** Replies to the next access calls with this status, one per call. */
  failAccess: number[];
  /** Commercial members of the aggregate (scopes, sources, invoices, …), sent as they are. */
  aggregate: Record<string, unknown>;
  /** Replies to the next invoice-component calls with this status, one per call. */
  failComponent: number[];
  /** How the Service changes the aggregate when a component becomes invoiceable. */
  onComponentEligible: (componentId: string) => void;
}

interface WorkspaceOptions {
  capabilities?: Partial<ClientCapabilities>;
  isActive?: boolean;
  aggregate?: Record<string, unknown>;
  settings?: Record<string, unknown>;
}

export function serveWorkspace({ capabilities = MANAGER, isActive = true, aggregate = {}, settings = {} }: WorkspaceOptions = {}): FakeService {
  resetOrgSettingsCache();
  let nextId = 1;
  const client = { id: CLIENT_ID, name: "Acme Inc.", currency: "AUD", isActive };
  const service: FakeService = {
    sent: [],
    writes: () => service.sent.filter((s) => s.method !== "GET"),
    contacts: [
      {
        id: "k-ada",
        firstName: "Ada",
        lastName: "Lane",
        title: "CFO",
        email: "ada@acme.test",
        isPrimary: true,
        commercialRoles: ["billing"],
        projectGrants: [{ projectId: "p-web", capabilities: ["authorisation_approver"], effectiveFrom: "2026-01-01T00:00:00.000Z", expiresAt: null }],
      },
    ],
    failAccess: [],
    aggregate,
    failComponent: [],
    onComponentEligible: () => undefined,
  };
  const record = async (request: Request) => {
    const text = request.method === "GET" || request.method === "DELETE" ? "" : await request.text();
    const entry = { method: request.method, path: new URL(request.url).pathname.replace(/^\/api/, ""), body: text ? JSON.parse(text) : undefined };
    service.sent.push(entry);
    return entry.body as Record<string, unknown>;
  };
  server.use(
    http.get(`${API}/orgs/me`, () => HttpResponse.json(orgSettings(settings))),
    http.get(`${API}/clients/:id/dashboard`, async ({ request, params }) => {
      await record(request);
      if (params.id !== CLIENT_ID) return HttpResponse.json({ error: "Client not found" }, { status: 404 });
      return HttpResponse.json({
        client,
        capabilities,
        summary: { activeProjectCount: 1, sentUnpaidInvoiceCount: 0 },
        contacts: service.contacts,
        projects: [
          { id: "p-web", name: "Website redesign", code: "WEB", isActive: true, managers: [{ name: "Bea Quinn" }] },
          { id: "p-old", name: "Old site", isActive: false, archivedAt: "2025-01-01T00:00:00.000Z", managers: [] },
        ],
        attentionItems: [],
        ...service.aggregate,
      });
    }),
    http.patch(`${API}/clients/:id/commercial-invoice-components/:componentId`, async ({ request, params }) => {
      await record(request);
      const status = service.failComponent.shift();
      // No message of its own, so the page's fallback shows.
      if (status) return HttpResponse.json({}, { status });
      service.onComponentEligible(String(params.componentId));
      return HttpResponse.json({ id: params.componentId, componentKind: "milestone", position: 0, label: "Concepts", amountMinor: 40_000, eligibilityState: "eligible" });
    }),
    http.get(`${API}/clients/:id/contacts`, async ({ request }) => {
      await record(request);
      return HttpResponse.json(service.contacts);
    }),
    http.post(`${API}/clients/:id/contacts`, async ({ request }) => {
      const body = await record(request);
      const contact = { ...body, id: `k-new-${nextId++}`, projectGrants: [] } as unknown as StoredContact;
      service.contacts.push(contact);
      return HttpResponse.json(contact, { status: 201 });
    }),
    http.patch(`${API}/clients/contacts/:contactId/commercial-access`, async ({ request, params }) => {
      const body = await record(request);
      const status = service.failAccess.shift();
      if (status) return HttpResponse.json({ error: "Grant dates are not valid" }, { status });
      const contact = service.contacts.find((c) => c.id === params.contactId);
      if (!contact) return HttpResponse.json({ error: "Contact not found" }, { status: 404 });
      contact.projectGrants = body.grants as StoredContact["projectGrants"];
      contact.commercialRoles = (body.roles as string[]).filter((role) => role !== "primary");
      return new HttpResponse(null, { status: 204 });
    }),
    http.patch(`${API}/clients/contacts/:contactId`, async ({ request, params }) => {
      const body = await record(request);
      const contact = service.contacts.find((c) => c.id === params.contactId);
      if (!contact) return HttpResponse.json({ error: "Contact not found" }, { status: 404 });
      Object.assign(contact, body);
      return HttpResponse.json(contact);
    }),
    http.delete(`${API}/clients/contacts/:contactId`, async ({ request, params }) => {
      await record(request);
      service.contacts = service.contacts.filter((c) => c.id !== params.contactId);
      return new HttpResponse(null, { status: 204 });
    }),
    http.patch(`${API}/clients/:id`, async ({ request }) => {
      const body = await record(request);
      Object.assign(client, "is_active" in body ? { isActive: body.is_active } : body);
      return HttpResponse.json(client);
    }),
  );
  return service;
}

export function renderWorkspace(path = `/clients/${CLIENT_ID}`) {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route path="/clients/:id" element={<ClientWorkspacePage />} />
        <Route path="/clients" element={<p>Clients list</p>} />
        <Route path="/projects" element={<p>Projects page</p>} />
      </Routes>
    </MemoryRouter>,
  );
}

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
  projects: Record<string, unknown>[];
  authorisationPools: Record<string, unknown>[];
  authorisationRequests: StoredRequest[];
  /** Replies to the next authorisation request writes with this status, one per call. */
  failAuthorisation: number[];
  /** How many times the aggregate was read. */
  loads: () => number;
  /** Commercial members of the aggregate (scopes, sources, invoices, …), sent as they are. */
  aggregate: Record<string, unknown>;
  /** Replies to the next invoice-component calls with this status, one per call. */
  failComponent: number[];
  /** How the Service changes the aggregate when a component becomes invoiceable. */
  onComponentEligible: (componentId: string) => void;
}

export interface StoredRequest {
  id: string;
  projectId: string;
  status: string;
  revisionNumber?: number;
  approvers: { id: string; contactId: string; name: string }[];
  lines: Record<string, unknown>[];
  [key: string]: unknown;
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
    projects: [
      { id: "p-web", name: "Website redesign", code: "WEB", isActive: true, canSeeFinancials: true, managers: [{ name: "Bea Quinn" }] },
      { id: "p-old", name: "Old site", isActive: false, archivedAt: "2025-01-01T00:00:00.000Z", managers: [] },
    ],
    authorisationPools: [],
    authorisationRequests: [],
    failAuthorisation: [],
    loads: () => service.sent.filter((s) => s.method === "GET" && s.path.endsWith("/dashboard")).length,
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
        projects: service.projects,
        attentionItems: [],
        authorisationPools: service.authorisationPools,
        authorisationRequests: service.authorisationRequests,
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
    http.post(`${API}/clients/:id/authorisation-requests`, async ({ request }) => {
      const body = await record(request);
      const status = service.failAuthorisation.shift();
      if (status) return HttpResponse.json({ error: "Approver grant is not in force" }, { status });
      service.authorisationRequests.push(storedRequest(`r-new-${nextId++}`, body, 1));
      return HttpResponse.json({ id: `r-new-${nextId}` }, { status: 201 });
    }),
    http.post(`${API}/clients/:id/authorisation-requests/:requestId/revisions`, async ({ request, params }) => {
      const body = await record(request);
      const revised = service.authorisationRequests.find((r) => r.id === params.requestId);
      if (!revised) return HttpResponse.json({ error: "Request not found" }, { status: 404 });
      revised.status = "superseded";
      service.authorisationRequests.push({ ...storedRequest(`r-new-${nextId++}`, body, (revised.revisionNumber ?? 1) + 1), supersedesRequestId: revised.id });
      return HttpResponse.json({}, { status: 201 });
    }),
    http.post(`${API}/clients/:id/authorisation-requests/:requestId/:action`, async ({ request, params }) => {
      await record(request);
      const status = service.failAuthorisation.shift();
      if (status) return HttpResponse.json({ error: "Request is no longer a draft" }, { status });
      const stored = service.authorisationRequests.find((r) => r.id === params.requestId);
      if (!stored) return HttpResponse.json({ error: "Request not found" }, { status: 404 });
      if (params.action === "withdraw") {
        stored.status = "withdrawn";
        return HttpResponse.json({});
      }
      stored.status = "sent";
      stored.sentAt = "2026-03-02T01:00:00.000Z";
      const decisionLinks = stored.approvers.map((approver, index) => ({
        identityId: approver.id,
        name: approver.name,
        email: index === 0 ? `${approver.contactId}@acme.test` : null,
        url: `https://velmora.test/customer-authorisations/token-${approver.contactId}`,
      }));
      return HttpResponse.json({ decisionLinks });
    }),
    http.patch(`${API}/clients/:id`, async ({ request }) => {
      const body = await record(request);
      Object.assign(client, "is_active" in body ? { isActive: body.is_active } : body);
      return HttpResponse.json(client);
    }),
  );
  return service;
}

/** A request as the aggregate lists it, made from a create or revise body. */
function storedRequest(id: string, body: Record<string, unknown>, revisionNumber: number): StoredRequest {
  const lines = body.lines as { poolId: string; requestedIncreaseMinor: number; forecastMinor: number | null }[];
  return {
    id,
    projectId: body.projectId as string,
    status: "draft",
    revisionNumber,
    reason: body.reason,
    message: body.message,
    approvers: (body.approverContactIds as string[]).map((contactId) => ({ id: `ap-${contactId}`, contactId, name: contactId })),
    lines: lines.map((line) => ({ ...line, id: `l-${line.poolId}`, currency: "AUD" })),
    createdAt: "2026-03-01T01:00:00.000Z",
  };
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

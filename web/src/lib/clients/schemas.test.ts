import { describe, expect, it } from "vitest";
import { clientDashboardSchema, contactSchema } from "./schemas";

const client = { id: "c1", name: "Acme Inc.", currency: "AUD", isActive: true };

describe("clients reply shapes", () => {
  it("reads an aggregate without the commercial and authorisation members as empty lists and no rights", () => {
    const dashboard = clientDashboardSchema.parse({ client, authorisationRequests: null });
    expect(dashboard.capabilities.canManageClient).toBe(false);
    expect(dashboard.capabilities.canAdministerCustomerAccess).toBe(false);
    for (const key of [
      "contacts",
      "projects",
      "attentionItems",
      "commercialScopes",
      "internalBudgets",
      "uninvoicedWork",
      "invoices",
      "commercialActivity",
      "authorisationPools",
      "authorisationRequests",
    ] as const) {
      expect(dashboard[key], key).toEqual([]);
    }
    // Absent, not empty: an older aggregate is read from `uninvoicedWork` instead.
    expect(dashboard.invoiceableSources).toBeUndefined();
  });

  it("reads invoiceable sources sent as an empty list, as a Service without them does, as absent", () => {
    const dashboard = clientDashboardSchema.parse({ client, invoiceableSources: [], uninvoicedWork: [] });
    expect(dashboard.invoiceableSources).toBeNull();
    expect(dashboard.uninvoicedWork).toEqual([]);
  });

  it("keeps a partial capability set with the missing flags false", () => {
    const dashboard = clientDashboardSchema.parse({ client, capabilities: { canManageClient: true } });
    expect(dashboard.capabilities).toMatchObject({ canManageClient: true, canCreateInvoice: false, canViewFinancials: false });
  });

  it("reads a contact's missing texts as null and missing lists as empty", () => {
    expect(contactSchema.parse({ id: "k1", firstName: "Ada" })).toMatchObject({
      firstName: "Ada",
      lastName: null,
      email: null,
      isPrimary: false,
      commercialRoles: [],
      projectGrants: [],
    });
    expect(contactSchema.parse({ id: "k1", projectGrants: [{ projectId: "p1" }] }).projectGrants[0].capabilities).toEqual([]);
  });

  it("reads older request and scope fields alongside the newer ones", () => {
    const dashboard = clientDashboardSchema.parse({
      client,
      commercialScopes: [{ id: "s1", pricingType: "tm", termsVersion: 2 }],
      authorisationRequests: [{ id: "r1", status: "draft", evidence: ["https://example.com/a"], lines: [{ poolId: "p1" }] }],
      invoiceableSources: { authoritative: true },
    });
    expect(dashboard.commercialScopes[0]).toMatchObject({ pricingType: "tm", termsVersion: 2 });
    expect(dashboard.authorisationRequests[0]).toMatchObject({ evidence: ["https://example.com/a"], approvers: [] });
    expect(dashboard.invoiceableSources?.items).toEqual([]);
  });

  it("rejects a contact without an id and a client without a name", () => {
    expect(() => contactSchema.parse({ firstName: "Ada" })).toThrow();
    expect(() => clientDashboardSchema.parse({ client: { ...client, name: undefined } })).toThrow();
  });
});

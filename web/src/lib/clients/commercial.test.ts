import { describe, expect, it } from "vitest";
import {
  activityText,
  authorisationTotals,
  budgetFigure,
  composeInvoiceHref,
  effectiveTerms,
  eligibilityText,
  formatHours,
  inconsistentAttributionWarning,
  invoiceAge,
  invoiceProjects,
  invoiceStatusSummary,
  invoiceableView,
  isFormattableCurrency,
  itemHours,
  markActionLabel,
  missingDataText,
  NOT_AUTHORITATIVE,
  openRequestCounts,
  projectPricingModels,
  setupExceptionCount,
  splitInvoices,
  sumByCurrency,
} from "./commercial";
import {
  authorisationPoolSchema,
  authorisationRequestSchema,
  clientCommercialScopeSchema,
  clientDashboardSchema,
  clientInternalBudgetSchema,
  clientInvoiceSchema,
} from "./schemas";

const scope = (fields: Record<string, unknown>) => clientCommercialScopeSchema.parse({ id: "s", ...fields });
const invoice = (fields: Record<string, unknown>) => clientInvoiceSchema.parse({ id: "i", ...fields });
const sources = (fields: Record<string, unknown>) =>
  clientDashboardSchema.parse({ client: { id: "c", name: "C", currency: "AUD", isActive: true }, ...fields });

describe("effective terms", () => {
  it.each([
    [
      "newer terms as sent",
      {
        effectiveTerms: {
          version: 3,
          effectiveFrom: "2026-02-01T00:00:00.000Z",
          pricingModel: "fixed_fee",
          billBy: "none",
          invoiceBy: "milestones",
          fieldSources: { pricingModel: "phase" },
        },
      },
      { version: 3, effectiveFrom: "2026-02-01T00:00:00.000Z", pricingModel: "fixed_fee", billBy: "none", invoiceBy: "milestones", pricingSource: "phase" },
    ],
    [
      "newer terms without a version, model or source",
      { effectiveTerms: { billBy: "project" } },
      { version: 0, effectiveFrom: null, pricingModel: "unconfigured", billBy: "project", invoiceBy: null, pricingSource: null },
    ],
    [
      "older flat fields with the short time-and-materials name",
      { termsVersion: 2, effectiveFrom: "2025-07-01", pricingType: "tm", pricingSource: "project", billBy: "people", invoiceBy: "actuals" },
      { version: 2, effectiveFrom: "2025-07-01", pricingModel: "time_and_materials", billBy: "people", invoiceBy: "actuals", pricingSource: "project" },
    ],
    [
      "older scope with nothing set",
      {},
      { version: 0, effectiveFrom: null, pricingModel: "unconfigured", billBy: null, invoiceBy: null, pricingSource: "project_root" },
    ],
  ])("%s", (_case, fields, expected) => {
    expect(effectiveTerms(scope(fields))).toEqual(expected);
  });

  it("counts setup exceptions and lists a project's distinct pricing models with spaces", () => {
    const scopes = [
      scope({ id: "a", projectId: "p", setupState: "active", pricingType: "tm" }),
      scope({ id: "b", projectId: "p", setupState: "ready", effectiveTerms: { pricingModel: "time_and_materials" } }),
      scope({ id: "c", projectId: "p", setupState: "needs_rate", effectiveTerms: { pricingModel: "fixed_fee" } }),
      scope({ id: "d", projectId: "q" }),
    ];
    expect(setupExceptionCount(scopes)).toBe(2);
    expect(projectPricingModels(scopes, "p")).toEqual(["time and materials", "fixed fee"]);
  });
});

describe("money and hours", () => {
  it("sums per currency and never across currencies", () => {
    expect(
      sumByCurrency([
        { currency: "AUD", amountMinor: 100 },
        { currency: "usd", amountMinor: 5 },
        { currency: "AUD", amountMinor: 250 },
        { currency: null, amountMinor: 999 },
        { currency: "USD", amountMinor: null },
      ]),
    ).toEqual([
      { currency: "AUD", amountMinor: 350 },
      { currency: "USD", amountMinor: 5 },
    ]);
  });

  it.each([
    [null, "—"],
    [0, "0h"],
    [5400, "1.5h"],
    [36_000, "10h"],
    [3_720, "1h"],
    [3_780, "1.1h"],
  ])("%s seconds read %s", (seconds, text) => {
    expect(formatHours(seconds)).toBe(text);
  });

  it("shows effort budgets in hours and the others in money", () => {
    const hours = clientInternalBudgetSchema.parse({ id: "b", measure: "effort_hours", amount: 72_000, currency: "AUD" });
    const money = clientInternalBudgetSchema.parse({ id: "b", measure: "labour_cost", amount: 5000, currency: "AUD" });
    expect(budgetFigure(hours, hours.amount)).toEqual({ kind: "hours", text: "20h" });
    expect(budgetFigure(money, money.amount)).toEqual({ kind: "money", minor: 5000, currency: "AUD" });
  });

  it("tells codes the platform formats from those it rejects", () => {
    expect(isFormattableCurrency("AUD")).toBe(true);
    expect(isFormattableCurrency("A$")).toBe(false);
  });
});

describe("customer authorisation", () => {
  it("sums pool limits and fees used per currency", () => {
    const pools = [
      { id: "1", currency: "AUD", currentLimitMinor: 100_000, feesUsedMinor: 40_000 },
      { id: "2", currency: "AUD", currentLimitMinor: 50_000, feesUsedMinor: 0 },
      { id: "3", currency: "NZD", currentLimitMinor: 0, feesUsedMinor: 700 },
    ].map((p) => authorisationPoolSchema.parse(p));
    expect(authorisationTotals(pools)).toEqual({
      limits: [
        { currency: "AUD", amountMinor: 150_000 },
        { currency: "NZD", amountMinor: 0 },
      ],
      used: [
        { currency: "AUD", amountMinor: 40_000 },
        { currency: "NZD", amountMinor: 700 },
      ],
    });
  });

  it("counts open requests as drafts and those waiting on the customer, per project when asked", () => {
    const requests = [
      ["draft", "p"],
      ["sent", "p"],
      ["viewed", "q"],
      ["changes_requested", "p"],
      ["approved", "p"],
      ["superseded", "q"],
    ].map(([status, projectId], n) => authorisationRequestSchema.parse({ id: String(n), status, projectId }));
    expect(openRequestCounts(requests)).toEqual({ open: 4, draft: 1, waiting: 2 });
    expect(openRequestCounts(requests, "p")).toEqual({ open: 3, draft: 1, waiting: 1 });
  });
});

describe("invoiceable sources", () => {
  const newer = sources({
    invoiceableSources: {
      label: "Invoiceable",
      authoritative: true,
      items: [
        { id: "m1", projectId: "p 1", scopeId: "s1", componentKind: "milestone", eligibilityState: "eligible", eligible: true, hoursSeconds: 3600 },
        { projectId: "p2", scopeId: "s2", componentKind: "time", eligible: false, blockingReason: "2 entries without a rate", hoursSeconds: 5400 },
        { projectId: "p 1", componentKind: "completion", eligibilityState: "pending", eligible: false },
        { id: "m4", projectId: "p3", componentKind: "milestone", eligibilityState: "eligible", eligible: true },
        { id: "m5", projectId: "p 1", componentKind: "milestone", eligibilityState: "eligible", eligible: true },
      ],
    },
  });
  const older = sources({
    uninvoicedWork: [
      { projectId: "p1", projectName: "One", hoursSeconds: 7200, valueMinor: 30_000, currency: "AUD", missingRateEntryCount: 2, oldestEntryDate: "2026-01-03" },
      { projectId: "p2", projectName: "Two", hoursSeconds: 3600, valueMinor: 100, currency: "NZD" },
    ],
  });

  it("keeps the newer items, giving each one without an id its fallback", () => {
    const view = invoiceableView(newer);
    expect(view.label).toBe("Invoiceable");
    expect(view.authoritative).toBe(true);
    expect(view.items.map((i) => i.id)).toEqual(["m1", "p2:s2:1", "p 1:unclassified:2", "m4", "m5"]);
  });

  it("reads older uninvoiced work as items that claim no eligibility", () => {
    const view = invoiceableView(older);
    expect(view.label).toBe("Rated uninvoiced time");
    expect(view.authoritative).toBe(false);
    expect(view.items[0]).toMatchObject({
      id: "p1:unclassified:0",
      projectName: "One",
      amountMinor: 30_000,
      currency: "AUD",
      eligible: false,
      blockingReason: NOT_AUTHORITATIVE,
      missingRateCount: 2,
      oldestDate: "2026-01-03",
    });
    expect(eligibilityText(view.items[0], view.authoritative)).toBe(NOT_AUTHORITATIVE);
    expect(missingDataText(view.items[0])).toBe("2 missing rate · 0 missing currency · 0 missing phase");
    expect(missingDataText(view.items[1])).toBeNull();
  });

  it.each([
    ["authoritative: the distinct projects of the eligible items", newer, "/invoices?clientId=c%201&projectIds=p%201%2Cp3"],
    ["not authoritative: the projects of all items", older, "/invoices?clientId=c%201&projectIds=p1%2Cp2"],
    ["nothing to invoice: the client alone", sources({ invoiceableSources: { authoritative: true, items: [] } }), "/invoices?clientId=c%201"],
  ])("the compose link, %s", (_case, dashboard, href) => {
    expect(composeInvoiceHref("c 1", invoiceableView(dashboard))).toBe(href);
  });

  it.each([
    [{ eligible: true }, true, "Invoiceable"],
    [{ eligible: true }, false, "Not invoice-plan eligible"],
    [{ eligible: false, blockingReason: "No rate" }, true, "No rate"],
    [{ eligible: false }, true, "Not invoice-plan eligible"],
  ])("eligibility of %o (authoritative %s) reads %s", (item, authoritative, text) => {
    expect(eligibilityText(item, authoritative)).toBe(text);
  });

  it.each([
    [{ componentKind: "milestone", eligibilityState: "pending", hoursSeconds: 3600 }, "—", "Mark milestone achieved"],
    [{ componentKind: "completion", eligibilityState: "pending" }, "—", "Confirm completion"],
    [{ componentKind: "milestone", eligibilityState: "eligible" }, "—", null],
    [{ componentKind: "upfront", eligibilityState: "pending" }, "—", null],
    [{ componentKind: "time", hoursSeconds: 5400 }, "1.5h", null],
  ])("%o shows hours %s and action %s", (item, hours, action) => {
    expect(itemHours(item)).toBe(hours);
    expect(markActionLabel(item)).toBe(action);
  });
});

describe("invoices", () => {
  const invoices = [
    invoice({ id: "d1", status: "draft", totalMinor: 1000, currency: "AUD" }),
    invoice({ id: "s1", status: "sent", totalMinor: 2000, currency: "AUD" }),
    invoice({ id: "s2", status: "sent", totalMinor: 300, currency: "NZD" }),
    invoice({ id: "s3", status: "sent", totalMinor: 5000, currency: "AUD" }),
    invoice({ id: "x", status: "sent", totalMinor: 99_999, currency: "AUD", inconsistentClientAttribution: true }),
    invoice({ id: "v1", status: "void", totalMinor: 700, currency: "AUD" }),
  ];

  it("keeps inconsistent attribution out of the totals and counts void in none", () => {
    const { counted, inconsistent } = splitInvoices(invoices);
    expect(inconsistent).toBe(1);
    expect(counted.map((i) => i.id)).not.toContain("x");
    expect(invoiceStatusSummary(counted)).toEqual([
      { status: "draft", label: "Draft", count: 1, totals: [{ currency: "AUD", amountMinor: 1000 }] },
      {
        status: "sent",
        label: "Sent, unpaid",
        count: 3,
        totals: [
          { currency: "AUD", amountMinor: 7000 },
          { currency: "NZD", amountMinor: 300 },
        ],
      },
      { status: "paid", label: "Paid", count: 0, totals: [] },
      { status: "void", label: "Void", count: 1, totals: [] },
    ]);
  });

  it.each([
    [0, null],
    [1, "1 invoice with inconsistent client attribution is excluded from this history and all totals. Review it in Invoices."],
    [2, "2 invoices with inconsistent client attribution are excluded from this history and all totals. Review them in Invoices."],
  ])("warns of %s inconsistent invoice(s)", (count, text) => {
    expect(inconsistentAttributionWarning(count)).toBe(text);
  });

  const now = new Date("2026-03-10T09:00:00.000Z");
  it.each([
    ["due ten days ago", { dueDate: "2026-02-28", sentAt: "2026-02-01T10:00:00Z" }, "10d since due"],
    ["due today", { dueDate: "2026-03-10" }, "0d since due"],
    ["due in the future", { dueDate: "2026-04-01" }, "0d since due"],
    ["no due date, sent late in the evening three days ago", { sentAt: "2026-03-07T23:30:00.000Z" }, "3d since sent"],
    ["neither date", {}, "—"],
  ])("age: %s", (_case, dates, text) => {
    expect(invoiceAge(dates, now)).toBe(text);
  });

  it.each([
    [[], "—"],
    [["Website redesign"], "Website redesign"],
    [["A", "B", "C"], "3 projects"],
  ])("projects %o read %s", (projectNames, text) => {
    expect(invoiceProjects({ projectNames })).toBe(text);
  });
});

describe("commercial activity", () => {
  it.each([
    [{ summary: "Terms saved", eventType: "terms_saved", actorName: "Bea" }, "Terms saved · Bea"],
    [{ eventType: "authorisation_request_sent" }, "authorisation request sent"],
    [{ summary: " ", actorName: "" }, "Commercial activity"],
  ])("%o reads %s", (event, text) => {
    expect(activityText(event)).toBe(text);
  });
});

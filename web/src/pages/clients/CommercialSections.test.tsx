import { cleanup, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { loadOrgSettings } from "../../lib/org/orgSettingsCache";
import { clearSession } from "../../lib/session/session";
import { signIn } from "../../test/fixtures";
import { blurControlsWhenDisabled } from "../../test/blurOnDisable";
import { setupMswServer } from "../../test/msw";
import { CLIENT_ID, MANAGER, renderWorkspace, serveWorkspace } from "./workspaceTestKit";

setupMswServer();
beforeEach(() => signIn());
// Unmount before signing out: signing out drops the organisation settings the amounts read.
afterEach(() => {
  cleanup();
  clearSession();
});

// Two active currencies, so each amount shows its code beside it.
const SETTINGS = { currencyManagementEnabled: true, activeCurrencies: ["AUD", "NZD"] };
const TERMS_MANAGER = { ...MANAGER, canManageCommercialTerms: true };

/** A newer aggregate: terms under `effectiveTerms`, authoritative invoiceable sources. */
function newerAggregate() {
  return {
    summary: { activeProjectCount: 1, sentUnpaidInvoiceCount: 1 },
    summaryByCurrency: [
      { currency: "AUD", sentUnpaidMinor: 110_000 },
      { currency: "NZD", sentUnpaidMinor: 0 },
    ],
    commercialScopes: [
      {
        id: "s-root",
        projectId: "p-web",
        name: "Website redesign",
        scopeKind: "project_root",
        setupState: "active",
        effectiveTerms: {
          version: 2,
          effectiveFrom: "2026-02-03T00:00:00.000Z",
          pricingModel: "time_and_materials",
          billBy: "project",
          invoiceBy: "actuals",
          fieldSources: { pricingModel: "project_root" },
        },
        estimatedHoursSeconds: 36_000,
        actualHoursSeconds: 5_400,
      },
      {
        id: "s-design",
        projectId: "p-web",
        phaseId: "ph-design",
        name: "Design",
        scopeKind: "phase",
        setupState: "needs_rate",
        effectiveTerms: { version: 1, effectiveFrom: "2026-02-04T00:00:00.000Z", pricingModel: "fixed_fee", invoiceBy: "milestones" },
      },
      { id: "s-old", projectId: "p-old", name: "Old site", scopeKind: "project_root", setupState: "ready", effectiveTerms: { version: 1, pricingModel: "non_billable" } },
    ],
    internalBudgets: [
      { id: "b-hours", scopeId: "s-root", measure: "effort_hours", amount: 72_000, usedAmount: 79_200, remainingAmount: -7_200, state: "exceeded" },
      { id: "b-cost", scopeId: "s-design", measure: "labour_cost", amount: 500_000, usedAmount: 100_000, remainingAmount: 400_000, currency: "AUD", state: "on_track" },
    ],
    authorisationPools: [
      { id: "pool-web", projectId: "p-web", scopeId: "s-root", topology: "shared_project", currency: "AUD", currentLimitMinor: 1_000_000, feesUsedMinor: 250_000, remainingMinor: 750_000 },
      { id: "pool-old", projectId: "p-old", scopeId: "s-old", topology: "independent_phase", currency: "NZD", currentLimitMinor: 20_000, feesUsedMinor: 0, remainingMinor: 20_000 },
    ],
    invoiceableSources: {
      label: "Invoiceable",
      authoritative: true,
      items: [
        {
          id: "cmp-concepts",
          projectId: "p-web",
          projectName: "Website redesign",
          scopeId: "s-design",
          scopeName: "Design",
          label: "Concepts",
          componentKind: "milestone",
          eligibilityState: "pending",
          amountMinor: 40_000,
          currency: "AUD",
          eligible: false,
          blockingReason: "Milestone not achieved yet",
        },
        {
          id: "cmp-brief",
          projectId: "p-web",
          projectName: "Website redesign",
          scopeId: "s-design",
          scopeName: "Design",
          label: "Brief",
          componentKind: "milestone",
          eligibilityState: "eligible",
          amountMinor: 20_000,
          currency: "AUD",
          eligible: true,
        },
        {
          projectId: "p-old",
          projectName: "Old site",
          scopeId: "s-old",
          scopeName: "Old site",
          componentKind: "time",
          hoursSeconds: 5_400,
          amountMinor: 15_000,
          currency: "NZD",
          eligible: false,
          blockingReason: "Entries without a rate",
          missingRateCount: 2,
          oldestDate: "2026-01-05",
        },
      ],
    },
    invoices: [
      { id: "inv-1", invoiceNumber: "INV-001", status: "sent", dueDate: "2026-01-01", projectNames: ["Website redesign"], totalMinor: 110_000, currency: "AUD" },
      { id: "inv-2", invoiceNumber: "INV-002", status: "paid", projectNames: ["Website redesign", "Old site"], totalMinor: 50_000, currency: "AUD" },
      { id: "inv-3", invoiceNumber: "INV-003", status: "void", totalMinor: 7_000, currency: "AUD" },
      {
        id: "inv-x",
        invoiceNumber: "INV-MIXED",
        status: "sent",
        projectNames: ["Website redesign"],
        totalMinor: 999_999,
        currency: "AUD",
        inconsistentClientAttribution: true,
      },
    ],
    authorisationRequests: [
      { id: "r-1", projectId: "p-web", status: "draft" },
      { id: "r-2", projectId: "p-web", status: "sent" },
      { id: "r-3", projectId: "p-web", status: "approved" },
    ],
    commercialActivity: [
      { id: "e-1", summary: "Terms v2 saved", actorName: "Bea Quinn", occurredAt: "2026-02-03T10:00:00.000Z" },
      { id: "e-2", eventType: "authorisation_request_sent" },
    ],
  };
}

/** An older aggregate: flat terms fields and only the rated uninvoiced time per project. */
function olderAggregate() {
  return {
    commercialScopes: [{ id: "s-root", projectId: "p-web", name: "Website redesign", scopeKind: "project_root", setupState: "active", pricingType: "tm", billBy: "people" }],
    uninvoicedWork: [
      { projectId: "p-web", projectName: "Website redesign", hoursSeconds: 7_200, valueMinor: 30_000, currency: "AUD", missingRateEntryCount: 1, oldestEntryDate: "2026-01-03" },
      { projectId: "p-old", projectName: "Old site", hoursSeconds: 3_600, valueMinor: 12_000, currency: "AUD" },
    ],
  };
}

/** Renders once the organisation's currency settings are known, so amounts show their final form from the start. */
async function renderLoaded() {
  await loadOrgSettings();
  return renderWorkspace();
}

const card = (name: RegExp) => within(screen.getByRole("list", { name: "Client overview" })).getByRole("link", { name });
const region = (name: string | RegExp) => screen.getByRole("region", { name });
const rowOf = (table: HTMLElement, text: string | RegExp) => within(table).getByRole("row", { name: text });

describe("commercial sections from a newer aggregate", () => {
  it("sums up the client in the overview cards, each currency on its own", async () => {
    serveWorkspace({ aggregate: newerAggregate(), settings: SETTINGS });
    await renderLoaded();
    await screen.findByRole("region", { name: "Commercial scopes" });
    expect(card(/^Active projects/)).toHaveTextContent("Active projects11 commercial setup exception");
    expect(card(/^Active projects/)).toHaveAttribute("href", "#client-section-projects");
    expect(card(/^Internal budget attention/)).toHaveTextContent("Internal budget attention1Typed operational targets; never customer limits");
    expect(card(/^Customer authorisation/)).toHaveTextContent("10,000.00AUD · 200.00NZD2,500.00AUD fees used · 0.00NZD fees used");
    expect(card(/^Invoiceable/)).toHaveTextContent("Invoiceable3 scopesEligible under configured invoice plans");
    expect(card(/^Invoiceable/)).toHaveAttribute("href", "#client-section-billing");
    // The zero NZD amount is left out.
    expect(card(/^Sent, unpaid invoices/)).toHaveTextContent(/^Sent, unpaid invoices11,100.00AUD$/);
    expect(card(/^Open authorisation requests/)).toHaveTextContent("Open authorisation requests21 draft · 1 waiting");
    const sections = screen.getByRole("navigation", { name: "Client sections" });
    expect(within(sections).getAllByRole("link").map((link) => link.textContent)).toEqual(["Overview", "Projects", "Commercial", "Authorisations", "Billing", "Contacts"]);
  });

  it("tables each project's scopes, the active project's group open", async () => {
    serveWorkspace({ aggregate: newerAggregate(), settings: SETTINGS });
    await renderLoaded();
    const scopes = await screen.findByRole("region", { name: "Commercial scopes" });
    const web = within(scopes).getByRole("table", { name: "Website redesign commercial scopes" });
    expect(web.closest("details")).toHaveAttribute("open");
    expect(within(scopes).getByRole("table", { name: "Old site commercial scopes", hidden: true }).closest("details")).not.toHaveAttribute("open");
    expect(within(scopes).getByText("2 scopes")).toBeInTheDocument();
    const root = rowOf(web, /Website redesign · Project root/);
    const cells = within(root).getAllByRole("cell").map((cell) => cell.textContent);
    expect(within(root).getByRole("rowheader")).toHaveTextContent("Website redesign · Project rootTerms v2 · effective 3 Feb 2026");
    expect(cells).toEqual([
      "active",
      "time and materialsprojectproject root",
      "20h22h used · -2h remaining · effort hours",
      "10,000.00AUDShared project envelope",
      "actuals",
      "10h estimated · 1.5h actual",
    ]);
    expect(within(root).getByText(/22h used/)).toHaveClass("client-table__danger");
    const design = within(rowOf(web, /^Design/)).getAllByRole("cell").map((cell) => cell.textContent);
    expect(design).toEqual([
      "needs rate",
      "fixed feeNo sell-rate basisproject",
      "5,000.00AUD1,000.00AUD used · 4,000.00AUD remaining · labour cost",
      "Not applicable",
      "milestones",
      "Not available in this aggregate; never inferred from budget",
    ]);
  });

  it("adds the budget, authorisation and invoiceable cells to the projects table", async () => {
    serveWorkspace({ aggregate: newerAggregate(), settings: SETTINGS });
    await renderLoaded();
    const projects = await screen.findByRole("region", { name: "Projects" });
    const table = within(projects).getByRole("table", { name: "Active projects" });
    expect(within(table).getAllByRole("columnheader").map((h) => h.textContent)).toEqual([
      "Project",
      "Dates / managers",
      "Commercial setup",
      "Internal budget",
      "Customer authorisation",
      "Invoiceable",
      "Latest activity",
      "Actions",
    ]);
    const cells = within(rowOf(table, /Website redesign/)).getAllByRole("cell").map((cell) => cell.textContent);
    expect(cells.slice(2, 6)).toEqual([
      "activeneeds ratetime and materials, fixed fee",
      "20heffort hours · exceeded5,000.00AUDlabour cost · on track",
      "10,000.00AUD2,500.00AUD used · 7,500.00AUD remaining2 open requests",
      "400.00AUDDesign200.00AUDDesign",
    ]);
  });

  it("lists invoiceable sources with their blockers and composes an invoice for the projects of the eligible items", async () => {
    serveWorkspace({ aggregate: newerAggregate(), settings: SETTINGS });
    await renderLoaded();
    const sources = await screen.findByRole("region", { name: "Invoiceable" });
    expect(sources).toHaveTextContent("Eligibility follows configured invoice-plan and source lineage.");
    expect(within(sources).getByRole("link", { name: "Compose invoice proposal" })).toHaveAttribute("href", `/invoices?clientId=${CLIENT_ID}&projectIds=p-web`);
    const table = within(sources).getByRole("table");
    expect(within(rowOf(table, /Brief/)).getAllByRole("cell").map((c) => c.textContent)).toEqual([
      "Website redesignDesign · Brief",
      "—",
      "200.00AUD",
      "Invoiceable",
      "—",
    ]);
    expect(within(rowOf(table, /Old site/)).getAllByRole("cell").map((c) => c.textContent)).toEqual([
      "Old siteOld site",
      "1.5h",
      "150.00NZD",
      "Entries without a rate2 missing rate · 0 missing currency · 0 missing phase",
      "5 Jan 2026",
    ]);
    // Only those who manage terms may mark a milestone.
    expect(within(table).queryByRole("button")).not.toBeInTheDocument();
  });

  it("keeps an invoice with inconsistent client attribution out of every total and the history", async () => {
    serveWorkspace({ aggregate: newerAggregate(), settings: SETTINGS });
    await renderLoaded();
    const financials = await screen.findByRole("region", { name: "Financials" });
    expect(within(financials).getByRole("link", { name: "Create invoice proposal" })).toHaveAttribute("href", `/invoices?clientId=${CLIENT_ID}`);
    const summary = within(within(financials).getByRole("list", { name: "Invoice status summary" })).getAllByRole("listitem");
    expect(summary.map((item) => item.textContent)).toEqual(["Draft0—", "Sent, unpaid11,100.00AUD", "Paid1500.00AUD", "Void1Excluded from totals"]);
    expect(within(financials).getByRole("alert")).toHaveTextContent(
      "1 invoice with inconsistent client attribution is excluded from this history and all totals. Review it in Invoices.",
    );
    const history = within(financials).getByRole("table", { name: "Invoice history" });
    expect(within(history).getAllByRole("row").slice(1).map((row) => within(row).getAllByRole("cell")[0].textContent)).toEqual(["INV-001", "INV-002", "INV-003"]);
    expect(within(history).queryByText("INV-MIXED")).not.toBeInTheDocument();
    expect(within(history).getByRole("link", { name: "INV-001" })).toHaveAttribute("href", "/invoices?invoiceId=inv-1");
    expect(within(rowOf(history, /INV-002/)).getAllByRole("cell")[5]).toHaveTextContent("2 projects");
    expect(within(rowOf(history, /INV-001/)).getAllByRole("cell")[7].textContent).toMatch(/^\d+d since due$/);

    const filter = within(financials).getByLabelText("Invoice status");
    await userEvent.selectOptions(filter, "sent");
    expect(within(history).getAllByRole("row")).toHaveLength(2);
    expect(within(history).getByText("INV-001")).toBeInTheDocument();
    await userEvent.selectOptions(filter, "draft");
    expect(within(financials).getByText("No invoices in this status.")).toBeInTheDocument();
  });

  it("lists the commercial activity in order", async () => {
    serveWorkspace({ aggregate: newerAggregate(), settings: SETTINGS });
    await renderLoaded();
    const list = await screen.findByRole("list", { name: "Commercial activity" });
    const items = within(list).getAllByRole("listitem").map((item) => item.textContent);
    expect(items[0]).toMatch(/^Terms v2 saved · Bea Quinn · \d{1,2} Feb 2026$/);
    expect(items[1]).toBe("authorisation request sent · —");
  });
});

describe("commercial sections from an older aggregate", () => {
  it("builds the terms from the flat fields and claims no invoice eligibility for rated time", async () => {
    serveWorkspace({ aggregate: olderAggregate(), settings: SETTINGS });
    await renderLoaded();
    const scopes = await screen.findByRole("region", { name: "Commercial scopes" });
    const root = rowOf(within(scopes).getByRole("table"), /Project root/);
    expect(within(root).getByRole("rowheader")).toHaveTextContent("Terms v0 · effective —");
    expect(within(root).getAllByRole("cell")[1]).toHaveTextContent("time and materialspeopleproject root");
    expect(within(root).getAllByRole("cell")[4]).toHaveTextContent("Not configured");

    expect(card(/^Rated uninvoiced time/)).toHaveTextContent("Rated uninvoiced time2 scopesNot a claim of invoice eligibility");
    const sources = region("Rated uninvoiced time");
    expect(sources).toHaveTextContent("Rated time is not universally invoiceable; no invoice eligibility is claimed.");
    // Not authoritative: every project with rated time goes to the wizard.
    expect(within(sources).getByRole("link", { name: "Compose invoice proposal" })).toHaveAttribute(
      "href",
      `/invoices?clientId=${CLIENT_ID}&projectIds=p-web%2Cp-old`,
    );
    const row = rowOf(within(sources).getByRole("table"), /Website redesign/);
    expect(within(row).getAllByRole("cell").map((c) => c.textContent)).toEqual([
      "Website redesign",
      "2h",
      "300.00AUD",
      "Invoice-plan eligibility is not authoritative1 missing rate · 0 missing currency · 0 missing phase",
      "3 Jan 2026",
    ]);
    expect(within(region("Financials")).getByText("No invoices in this status.")).toBeInTheDocument();
    expect(screen.queryByRole("list", { name: "Commercial activity" })).not.toBeInTheDocument();
  });

  it("says so when no scope is configured", async () => {
    serveWorkspace({ settings: SETTINGS });
    await renderLoaded();
    const scopes = await screen.findByRole("region", { name: "Commercial scopes" });
    expect(scopes).toHaveTextContent(
      "Commercial scopes are not configured yet. Legacy project fields remain visible above and are not treated as customer authorisation.",
    );
    expect(card(/^Customer authorisation/)).toHaveTextContent("Customer authorisationNot configuredEligible T&M scopes only");
    expect(card(/^Sent, unpaid invoices/)).toHaveTextContent("No sent invoices");
    expect(within(region("Rated uninvoiced time")).getByText("No rated uninvoiced sources.")).toBeInTheDocument();
  });
});

describe("making a planned milestone invoiceable", () => {
  blurControlsWhenDisabled();
  const markable = () => {
    const service = serveWorkspace({ capabilities: TERMS_MANAGER, aggregate: newerAggregate(), settings: SETTINGS });
    service.onComponentEligible = (componentId) => {
      const items = (service.aggregate.invoiceableSources as { items: Record<string, unknown>[] }).items;
      Object.assign(items.find((item) => item.id === componentId)!, { eligibilityState: "eligible", eligible: true, blockingReason: null });
    };
    return service;
  };

  it("sends the component call and reloads the workspace", async () => {
    const service = markable();
    await renderLoaded();
    const sources = await screen.findByRole("region", { name: "Invoiceable" });
    const row = rowOf(within(sources).getByRole("table"), /Concepts/);
    expect(row).toHaveTextContent("Milestone not achieved yet");
    const loads = () => service.sent.filter((s) => s.method === "GET" && s.path.endsWith("/dashboard")).length;
    const before = loads();
    const button = within(row).getByRole("button", { name: "Mark milestone achieved" });
    expect(button).toHaveAccessibleDescription("Website redesign Design · Concepts");
    await userEvent.click(button);
    await waitFor(() => expect(within(rowOf(within(region("Invoiceable")).getByRole("table"), /Concepts/)).getAllByRole("cell")[3]).toHaveTextContent(/^Invoiceable$/));
    expect(service.writes()).toEqual([
      { method: "PATCH", path: `/clients/${CLIENT_ID}/commercial-invoice-components/cmp-concepts`, body: { eligibilityState: "eligible" } },
    ]);
    expect(loads()).toBe(before + 1);
    expect(within(region("Invoiceable")).queryByRole("button", { name: "Mark milestone achieved" })).not.toBeInTheDocument();
    await waitFor(() => expect(within(region("Invoiceable")).getByRole("heading", { name: "Invoiceable" })).toHaveFocus());
  });

  it("says the fixed fee could not be marked and offers the action again", async () => {
    const service = markable();
    service.failComponent = [500];
    await renderLoaded();
    const sources = await screen.findByRole("region", { name: "Invoiceable" });
    await userEvent.click(within(sources).getByRole("button", { name: "Mark milestone achieved" }));
    expect(await within(sources).findByRole("alert")).toHaveTextContent("Failed to mark the fixed fee invoiceable");
    expect(within(sources).getByRole("button", { name: "Mark milestone achieved" })).toBeEnabled();
    await waitFor(() => expect(within(sources).getByRole("button", { name: "Mark milestone achieved" })).toHaveFocus());
    expect(rowOf(within(sources).getByRole("table"), /Concepts/)).toHaveTextContent("Milestone not achieved yet");
  });

  it("offers Confirm completion for a planned completion", async () => {
    const aggregate = newerAggregate();
    Object.assign(aggregate.invoiceableSources.items[0], { componentKind: "completion", label: "Completion" });
    serveWorkspace({ capabilities: TERMS_MANAGER, aggregate, settings: SETTINGS });
    await renderLoaded();
    const sources = await screen.findByRole("region", { name: "Invoiceable" });
    expect(within(sources).getAllByRole("button").map((b) => b.textContent)).toEqual(["Confirm completion"]);
  });
});

describe("without financial access", () => {
  it("shows none of the money cards, columns or sections", async () => {
    serveWorkspace({ capabilities: { canManageClient: true }, aggregate: newerAggregate(), settings: SETTINGS });
    await renderLoaded();
    const projects = await screen.findByRole("region", { name: "Projects" });
    expect(within(screen.getByRole("list", { name: "Client overview" })).getAllByRole("listitem")).toHaveLength(1);
    for (const name of ["Commercial scopes", "Invoiceable", "Financials"]) expect(screen.queryByRole("region", { name })).not.toBeInTheDocument();
    expect(within(projects).getAllByRole("columnheader").map((h) => h.textContent)).toEqual([
      "Project",
      "Dates / managers",
      "Commercial setup",
      "Latest activity",
      "Actions",
    ]);
    const sections = screen.getByRole("navigation", { name: "Client sections" });
    // The client has requests, so their section stays reachable; the money sections do not.
    expect(within(sections).getAllByRole("link").map((link) => link.textContent)).toEqual(["Overview", "Projects", "Authorisations", "Contacts"]);
    expect(screen.queryByText(/10,000\.00/)).not.toBeInTheDocument();
  });
});

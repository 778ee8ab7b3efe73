import type { ClientSummary } from "../api/clientSummary";
import {
  attentionCount,
  attentionDetail,
  billingCell,
  choicesKey,
  DEFAULT_FILTERS,
  filterPortfolio,
  invoiceCountText,
  pageOf,
  PAGE_SIZE,
  requestAgeText,
  showMore,
  sortPortfolio,
  windowFor,
  type PortfolioFilters,
  type PortfolioSort,
} from "./portfolio";

function summary(clientId: string, extra: Partial<ClientSummary> = {}): ClientSummary {
  return { clientId, name: clientId, isActive: true, activeProjectCount: 0, ...extra };
}

const usd = (amountMinor: number) => ({ currency: "USD", amountMinor });

const acme = summary("acme", {
  name: "Acme Inc.",
  primaryContact: { name: "Jo Park", email: "jo@acme.example" },
  searchText: "Website redesign WEB-01 Sam Lee sam@acme.example",
  attentionCount: 2,
  sentAuthorisationRequestCount: 1,
  uninvoicedByCurrency: [usd(1000)],
});
const globex = summary("globex", {
  name: "Globex",
  primaryContact: { name: "Ann Ó Briain" },
  authorisationAttentionCount: 1,
  openBudgetRequestCount: 4,
  commercialSetupIncompleteCount: 1,
  invoiceableByCurrency: [],
  uninvoicedByCurrency: [usd(500)],
});
const initech = summary("initech", { name: "Initech", isActive: false, openBudgetRequestCount: 3, invoiceableByCurrency: [usd(10)] });
const umbrella = summary("umbrella", { name: "Umbrella", attentionCount: 0, authorisationAttentionCount: 5, sentAuthorisationRequestCount: 0 });
const portfolio = [acme, globex, initech, umbrella];

const ids = (rows: readonly ClientSummary[]) => rows.map((row) => row.clientId);

describe("filters", () => {
  test.each<[string, Partial<PortfolioFilters>, string[]]>([
    ["active by default", {}, ["acme", "globex", "umbrella"]],
    ["inactive", { status: "inactive" }, ["initech"]],
    ["every status", { status: "all" }, ["acme", "globex", "initech", "umbrella"]],
    ["search in the name, trimmed and case-blind", { search: "  ACME " }, ["acme"]],
    ["search in the Service's words", { search: "web-01" }, ["acme"]],
    ["search in the primary contact's name", { search: "ó briain" }, ["globex"]],
    ["search in the primary contact's email", { search: "jo@acme" }, ["acme"]],
    ["search across the joined parts", { search: "inc. website" }, ["acme"]],
    ["search that matches none", { search: "wayne" }, []],
    // attentionCount when sent, even 0; only without it the authorisation count.
    ["needs attention", { view: "attention" }, ["acme", "globex"]],
    // The sent-request count when present, else the older budget-request count.
    ["waiting on the customer", { view: "waiting", status: "all" }, ["acme", "globex", "initech"]],
    ["setup incomplete", { view: "setup" }, ["globex"]],
    // An invoiceable list, even empty, replaces the uninvoiced one.
    ["rated or invoiceable work", { view: "billing", status: "all" }, ["acme", "initech"]],
    ["all three at once", { status: "all", view: "waiting", search: "o" }, ["acme", "globex"]],
  ])("%s", (_, change, expected) => {
    expect(ids(filterPortfolio(portfolio, { ...DEFAULT_FILTERS, ...change }))).toEqual(expected);
  });
});

describe("sorts, keeping equal keys in their input order", () => {
  const collator = new Intl.Collator("en");
  const rows = [
    summary("b", { name: "beta", lastActivityAt: "2026-03-01T09:00:00.000Z", oldestOpenBudgetRequestAt: "2026-02-01T00:00:00.000Z" }),
    summary("none", { name: "Zulu" }),
    summary("a", { name: "Alpha", lastActivityAt: "2026-03-02T09:00:00.000Z", oldestAuthorisationRequestAt: "2026-02-03T00:00:00.000Z" }),
    summary("a2", { name: "Alpha", lastActivityAt: "2026-03-01T09:00:00.000Z", oldestAuthorisationRequestAt: "2026-02-01T00:00:00.000Z" }),
    summary("none2", { name: "Élan" }),
    summary("both", {
      name: "Both",
      oldestAuthorisationRequestAt: "2026-02-05T00:00:00.000Z",
      oldestOpenBudgetRequestAt: "2026-01-01T00:00:00.000Z",
    }),
  ];
  test.each<[PortfolioSort, string[]]>([
    // Collation: case and accents do not split the alphabet; the two Alphas tie.
    ["name", ["a", "a2", "b", "both", "none2", "none"]],
    // Newest first; ties as given; no activity last.
    ["recent", ["a", "b", "a2", "none", "none2", "both"]],
    // Oldest first under either name (the newer wins); no request last.
    ["oldest_request", ["b", "a2", "a", "both", "none", "none2"]],
  ])("%s", (sort, expected) => {
    expect(ids(sortPortfolio(rows, sort, collator))).toEqual(expected);
    // The loaded list itself is left as it was.
    expect(ids(rows)).toEqual(["b", "none", "a", "a2", "none2", "both"]);
  });
});

describe("the 50-row window", () => {
  const rows = Array.from({ length: 120 }, (_, index) => index);
  const key = choicesKey(DEFAULT_FILTERS, "name");

  test("opens one page and adds one per press until everything shows", () => {
    let window = windowFor(undefined, key);
    expect(pageOf(rows, window)).toMatchObject({ remaining: 70 });
    expect(pageOf(rows, window).rows).toHaveLength(PAGE_SIZE);
    window = showMore(window);
    expect(pageOf(rows, window)).toMatchObject({ remaining: 20 });
    window = showMore(window);
    expect(pageOf(rows, window).rows).toEqual(rows);
    expect(pageOf(rows, window).remaining).toBe(0);
  });

  test.each<[string, Partial<PortfolioFilters>, PortfolioSort]>([
    ["search", { search: "a" }, "name"],
    ["status", { status: "all" }, "name"],
    ["view", { view: "billing" }, "name"],
    ["sort", {}, "recent"],
  ])("a change of %s starts again at one page", (_, change, sort) => {
    const widened = showMore(windowFor(undefined, key));
    expect(windowFor(widened, key)).toBe(widened);
    expect(windowFor(widened, choicesKey({ ...DEFAULT_FILTERS, ...change }, sort)).size).toBe(PAGE_SIZE);
  });
});

describe("request age", () => {
  const now = Date.parse("2026-03-10T12:00:00.000Z");
  test.each<[string | null | undefined, string | undefined]>([
    ["2026-03-10T11:59:59.000Z", "opened today"],
    ["2026-03-09T12:00:00.001Z", "opened today"],
    ["2026-03-09T12:00:00.000Z", "oldest 1d"],
    ["2026-02-28T00:00:00.000Z", "oldest 10d"],
    // A clock ahead of ours: never a negative age.
    ["2026-03-12T00:00:00.000Z", "opened today"],
    [undefined, undefined],
    [null, undefined],
    ["not a time", undefined],
  ])("%s reads %s", (openedAt, expected) => {
    expect(requestAgeText(openedAt, now)).toBe(expected);
  });

  test.each<[Partial<ClientSummary>, string]>([
    [{ sentAuthorisationRequestCount: 2, oldestAuthorisationRequestAt: "2026-03-07T12:00:00.000Z" }, "2 waiting · oldest 3d"],
    [{ sentAuthorisationRequestCount: 0, oldestOpenBudgetRequestAt: "2026-03-10T00:00:00.000Z" }, "opened today"],
    [{ sentAuthorisationRequestCount: 1 }, "1 waiting"],
    [{}, ""],
  ])("the line under the count for %j", (extra, expected) => {
    expect(attentionDetail(summary("x", extra), now)).toBe(expected);
  });
});

describe("cells", () => {
  test.each<[Partial<ClientSummary>, number]>([
    [{ authorisationAttentionCount: 3, openBudgetRequestCount: 9 }, 3],
    [{ openBudgetRequestCount: 9 }, 9],
    [{}, 0],
  ])("attention count of %j", (extra, expected) => {
    expect(attentionCount(summary("x", extra))).toBe(expected);
  });

  test.each<[Partial<ClientSummary>, ReturnType<typeof billingCell>]>([
    [{ invoiceableAuthoritative: true, invoiceableByCurrency: [usd(1)], uninvoicedByCurrency: [usd(2)] }, { heading: "Invoiceable", amounts: [usd(1)] }],
    [{ invoiceableAuthoritative: true, uninvoicedByCurrency: [usd(2)] }, { heading: "Invoiceable", amounts: [] }],
    [{ invoiceableAuthoritative: false, uninvoicedByCurrency: [usd(2)] }, { heading: "Rated uninvoiced time", amounts: [usd(2)] }],
    // What a member receives: no money at all.
    [{}, { heading: "Rated uninvoiced time", amounts: [] }],
  ])("billing cell of %j", (extra, expected) => {
    expect(billingCell(summary("x", extra))).toEqual(expected);
  });

  test.each([
    [undefined, undefined],
    [0, undefined],
    [1, "1 invoice"],
    [4, "4 invoices"],
  ])("%s unpaid invoices read %s", (count, expected) => {
    expect(invoiceCountText(count)).toBe(expected);
  });
});

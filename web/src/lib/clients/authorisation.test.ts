import {
  confirmationOf,
  canRequestForProject,
  eligibleProjects,
  emptyRequestForm,
  formTitle,
  grantInForce,
  lineText,
  linkLabel,
  offeredApprovers,
  previewOf,
  readRequestForm,
  requestActions,
  requestBody,
  revisionFormValues,
  splitRequests,
  startingProjectId,
  statusLabel,
  type RequestFormValues,
} from "./authorisation";
import { authorisationRequestSchema, contactSchema, clientProjectSchema, type AuthorisationPool } from "./schemas";

const NOW = new Date("2026-06-15T10:00:00.000Z");

const project = (id: string, extra: Record<string, unknown> = {}) =>
  clientProjectSchema.parse({ id, name: id, isActive: true, canSeeFinancials: true, ...extra });

const pool = (id: string, projectId: string, extra: Partial<AuthorisationPool> = {}): AuthorisationPool => ({
  id,
  projectId,
  scopeId: `s-${id}`,
  scopeName: `Scope ${id}`,
  topology: "shared_project",
  currency: "AUD",
  currentLimitMinor: 100000,
  feesUsedMinor: 25000,
  remainingMinor: 75000,
  ...extra,
});

const request = (extra: Record<string, unknown> = {}) =>
  authorisationRequestSchema.parse({ id: "r1", projectId: "p1", status: "draft", ...extra });

describe("request statuses", () => {
  it("splits open from closed and labels with the first underscore spaced", () => {
    const requests = ["draft", "sent", "viewed", "changes_requested", "approved", "declined", "withdrawn", "superseded", "expired"].map(
      (status) => request({ id: status, status }),
    );
    const { open, closed } = splitRequests(requests);
    expect(open.map((r) => r.id)).toEqual(["draft", "sent", "viewed", "changes_requested"]);
    expect(closed.map((r) => r.id)).toEqual(["approved", "declined", "withdrawn", "superseded", "expired"]);
    expect(statusLabel("changes_requested")).toBe("changes requested");
    expect(statusLabel("a_b_c")).toBe("a b_c");
  });
});

describe("request actions by status and rights", () => {
  const both = { canPrepareAuthorisationRequest: true, canSendAuthorisationRequest: true };
  const prepareOnly = { canPrepareAuthorisationRequest: true, canSendAuthorisationRequest: false };
  const sendOnly = { canPrepareAuthorisationRequest: false, canSendAuthorisationRequest: true };
  const none = { canPrepareAuthorisationRequest: false, canSendAuthorisationRequest: false };
  it.each([
    ["draft", both, false, ["send", "withdraw"]],
    ["draft", prepareOnly, false, ["withdraw"]],
    ["draft", sendOnly, false, ["send"]],
    ["sent", both, false, ["withdraw"]],
    ["viewed", both, false, ["withdraw"]],
    ["viewed", sendOnly, false, []],
    ["changes_requested", both, false, ["revise"]],
    ["changes_requested", sendOnly, false, []],
    ["approved", both, false, []],
    ["withdrawn", both, false, []],
    ["superseded", both, false, []],
    ["draft", none, false, []],
    // A send with no usable answer: the links were never seen, so sending
    // again (same key) stays on offer while the request is only "sent".
    ["sent", both, true, ["send", "withdraw"]],
    ["sent", prepareOnly, true, ["withdraw"]],
    ["viewed", both, true, ["withdraw"]],
    ["draft", both, true, ["send", "withdraw"]],
  ] as const)("%s with %o, a send unsettled %s, offers %o", (status, rights, sendUnsettled, actions) => {
    expect(requestActions(status, rights, sendUnsettled)).toEqual(actions);
  });
});

describe("the form's projects and approvers", () => {
  it("offers active, financially visible projects with a pool, and picks the starting one", () => {
    const projects = [
      project("no-pool"),
      project("p1"),
      project("hidden-money", { canSeeFinancials: false }),
      project("archived", { archivedAt: "2026-01-01T00:00:00Z" }),
      project("inactive", { isActive: false }),
      project("p2"),
    ];
    const pools = ["p1", "hidden-money", "archived", "inactive", "p2"].map((id) => pool(`pool-${id}`, id));
    const eligible = eligibleProjects({ projects, authorisationPools: pools });
    expect(eligible.map((p) => p.id)).toEqual(["p1", "p2"]);
    expect(startingProjectId(eligible, request({ projectId: "p2" }), "p1")).toBe("p2");
    expect(startingProjectId(eligible, undefined, "p2")).toBe("p2");
    expect(startingProjectId(eligible, undefined, "no-pool")).toBe("p1");
    expect(startingProjectId([], undefined, undefined)).toBe("");
  });

  it("offers a row's request button only for a project the form offers, and only to a preparer", () => {
    const projects = [project("p1"), project("hidden-money", { canSeeFinancials: false }), project("no-pool")];
    const authorisationPools = [pool("pool-p1", "p1"), pool("pool-hidden", "hidden-money")];
    const asked = (canPrepareAuthorisationRequest: boolean) =>
      projects.filter((p) => canRequestForProject({ projects, authorisationPools, capabilities: { canPrepareAuthorisationRequest } }, p)).map((p) => p.id);
    expect(asked(true)).toEqual(["p1"]);
    expect(asked(false)).toEqual([]);
  });

  it.each([
    ["open-ended", "2026-01-01T00:00:00.000Z", null, true],
    ["no start", null, null, true],
    ["expires tomorrow", "2026-01-01T00:00:00.000Z", "2026-06-16T23:59:59.000Z", true],
    ["expired yesterday", "2026-01-01T00:00:00.000Z", "2026-06-14T23:59:59.000Z", false],
    ["expires this instant", null, "2026-06-15T10:00:00.000Z", false],
    ["starts tomorrow", "2026-06-16T00:00:00.000Z", null, false],
    ["starts this instant", "2026-06-15T10:00:00.000Z", null, true],
    ["unreadable expiry", null, "soon", false],
  ])("a grant %s is in force: %s", (_case, effectiveFrom, expiresAt, inForce) => {
    expect(grantInForce({ effectiveFrom, expiresAt }, NOW)).toBe(inForce);
  });

  it("offers only contacts with an approver grant in force on that project", () => {
    const contact = (id: string, grant: Record<string, unknown>) =>
      contactSchema.parse({ id, firstName: id, lastName: "Doe", email: `${id}@x.test`, projectGrants: [{ projectId: "p1", ...grant }] });
    const contacts = [
      contact("current", { capabilities: ["authorisation_approver"], effectiveFrom: "2026-01-01T00:00:00Z", expiresAt: null }),
      contact("lapsed", { capabilities: ["authorisation_approver"], effectiveFrom: "2026-01-01T00:00:00Z", expiresAt: "2026-06-14T23:59:59.000Z" }),
      contact("viewer", { capabilities: ["commercial_viewer"], effectiveFrom: "2026-01-01T00:00:00Z", expiresAt: null }),
      contactSchema.parse({
        id: "other-project",
        firstName: "Other",
        projectGrants: [{ projectId: "p2", capabilities: ["authorisation_approver"], expiresAt: null }],
      }),
    ];
    expect(offeredApprovers(contacts, "p1", NOW)).toEqual([{ contactId: "current", name: "current Doe", email: "current@x.test" }]);
  });
});

describe("reading the request form", () => {
  const pools = [pool("a", "p1"), pool("b", "p1", { topology: "independent_phase", currency: "USD" }), pool("c", "p2")];
  const form = (extra: Partial<RequestFormValues>): RequestFormValues => ({ ...emptyRequestForm("p1"), reason: "More design work", ...extra });

  it.each([
    ["no project", { projectId: "" }, "Project and reason are required"],
    ["a blank reason", { reason: "   ", lines: { a: { selected: true, increase: "10", forecast: "" } } }, "Project and reason are required"],
    ["no ticked pool", { lines: { a: { selected: false, increase: "10", forecast: "" } } }, "Select at least one scope and enter a positive increase"],
    ["a zero increase", { lines: { a: { selected: true, increase: "0.00", forecast: "" } } }, "Select at least one scope and enter a positive increase"],
    ["an empty increase", { lines: { a: { selected: true, increase: "", forecast: "" } } }, "Select at least one scope and enter a positive increase"],
    ["a negative increase", { lines: { a: { selected: true, increase: "-5", forecast: "" } } }, "Select at least one scope and enter a positive increase"],
    ["another project's pool", { lines: { c: { selected: true, increase: "5", forecast: "" } } }, "Select at least one scope and enter a positive increase"],
    ["an unreadable forecast", { lines: { a: { selected: true, increase: "5", forecast: "lots" } } }, "Enter each forecast as an amount, such as 1250.00"],
    ["a forecast with two points", { lines: { a: { selected: true, increase: "5", forecast: "12.3.4" } } }, "Enter each forecast as an amount, such as 1250.00"],
    ["a third decimal in an increase", { lines: { a: { selected: true, increase: "4.355", forecast: "" } } }, "Enter amounts with at most two decimals, such as 1250.25"],
    ["a third decimal in a forecast", { lines: { a: { selected: true, increase: "5", forecast: "1,250.001" } } }, "Enter amounts with at most two decimals, such as 1250.25"],
  ])("refuses %s", (_case, extra, message) => {
    const reading = readRequestForm(form(extra), pools);
    expect(reading.ok ? undefined : reading.problem.message).toBe(message);
  });

  it("scales amounts from the decimal text exactly and sends the trimmed body", () => {
    const values = form({
      reason: "  More design work ",
      message: "   ",
      purchaseOrderReference: " PO-7 ",
      expiryDate: "2026-07-31",
      evidenceText: " https://a.test/1 \n\n   \r\nhttps://a.test/2\n",
      approverContactIds: ["k-current", "k-lapsed"],
      lines: {
        a: { selected: true, increase: "4.35", forecast: "" },
        b: { selected: true, increase: "1,234.56", forecast: "0.29" },
        c: { selected: true, increase: "9", forecast: "" },
      },
    });
    const reading = readRequestForm(values, pools);
    if (!reading.ok) throw new Error(reading.problem.message);
    expect(requestBody(values, reading.lines, ["k-current"], "key-1")).toEqual({
      projectId: "p1",
      reason: "More design work",
      message: null,
      approverContactIds: ["k-current"],
      purchaseOrderReference: "PO-7",
      evidenceUrls: ["https://a.test/1", "https://a.test/2"],
      expiresAt: "2026-07-31T23:59:59.000Z",
      lines: [
        { poolId: "a", requestedIncreaseMinor: 435, forecastMinor: null },
        { poolId: "b", requestedIncreaseMinor: 123456, forecastMinor: 29 },
      ],
      idempotencyKey: "key-1",
    });
    const fresh = requestBody(form({ expiryDate: "" }), [], []);
    expect(fresh.expiresAt).toBeNull();
    expect(fresh.idempotencyKey).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });

  it.each([
    ["a limit", 100000, "Current $1,000.00", "Proposed $3,500.00"],
    ["a zero limit", 0, "Current $0.00", "Proposed $2,500.00"],
    ["no limit on record", null, "Current —", "Proposed —"],
  ])("previews each ticked line of a pool with %s", (_case, currentLimitMinor, current, proposed) => {
    const valued = pools.map((p) => (p.id === "b" ? { ...p, currentLimitMinor } : p));
    const values = form({ message: "", lines: { b: { selected: true, increase: "2500", forecast: "" } } });
    const reading = readRequestForm(values, valued);
    if (!reading.ok) throw new Error(reading.problem.message);
    expect(previewOf("Acme", values, reading.lines, valued, [])).toEqual({
      heading: "Acme · Authorisation increase",
      text: "More design work",
      lines: [{ poolId: "b", scope: "Scope b", topology: "Independent phase limit", current, increase: "+ $2,500.00", proposed }],
    });
  });
});

describe("a revision", () => {
  const revised = request({
    status: "changes_requested",
    revisionNumber: 2,
    reason: "Extra pages",
    message: null,
    purchaseOrderReference: "PO-1",
    evidence: ["https://old.test/a", "https://old.test/b"],
    expiresAt: "2026-08-01T23:59:59.000Z",
    approvers: [{ id: "ap1", contactId: "k1", name: "Dana" }],
    lines: [{ poolId: "a", requestedIncreaseMinor: 250050, forecastMinor: 5 }, { poolId: "b", requestedIncreaseMinor: 100 }],
  });

  it("starts from the revised request in major units, titled with the next version", () => {
    expect(revisionFormValues(revised)).toEqual({
      projectId: "p1",
      reason: "Extra pages",
      message: "",
      purchaseOrderReference: "PO-1",
      evidenceText: "https://old.test/a\nhttps://old.test/b",
      expiryDate: "2026-08-01",
      approverContactIds: ["k1"],
      lines: {
        a: { selected: true, increase: "2500.50", forecast: "0.05" },
        b: { selected: true, increase: "1.00", forecast: "" },
      },
    });
    expect(formTitle(revised)).toBe("Revise authorisation request · v3");
    expect(formTitle()).toBe("Request additional authorisation");
  });

  it("confirms sending and withdrawing with the revision number", () => {
    expect(confirmationOf("send", revised)).toEqual({
      title: "Create customer decision links?",
      body: "Revision 2. A separate one-time secure link will be created for every designated customer approver. Customer decisions cannot be recorded by an internal user.",
      confirmLabel: "Create secure links",
      destructive: false,
    });
    expect(confirmationOf("withdraw", request())).toMatchObject({
      body: "Revision 1. The customer links will no longer be usable after withdrawal.",
      confirmLabel: "Withdraw",
      destructive: true,
    });
  });
});

describe("line and link texts", () => {
  it.each([
    [{ currency: "USD", currentLimitMinor: 100000, requestedIncreaseMinor: 250000, proposedLimitMinor: 350000, feesUsedMinor: 9000 }, "$1,000.00 + $2,500.00 = $3,500.00 · used $90.00"],
    [{ currency: "USD", currentLimitMinor: 0, requestedIncreaseMinor: 435, feesUsedMinor: 0, forecastMinor: 120000 }, "$0.00 + $4.35 = $4.35 · used $0.00 · forecast $1,200.00"],
    [{ currency: "USD", requestedIncreaseMinor: 435 }, "— + $4.35 = — · used —"],
  ])("reads %o as %s", (line, text) => {
    expect(lineText(line)).toBe(text);
  });

  it.each([
    [{ name: "Dana Whitfield", email: "dana@acme.test" }, "Dana Whitfield (dana@acme.test)"],
    [{ name: "Dana Whitfield", email: null }, "Dana Whitfield"],
    [{ name: " ", email: "" }, "Approver"],
  ])("labels the link of %o", (link, label) => {
    expect(linkLabel(link)).toBe(label);
  });
});

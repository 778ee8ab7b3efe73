import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import type { ClientCapabilities } from "../../lib/clients/schemas";
import { clearSession } from "../../lib/session/session";
import { signIn } from "../../test/fixtures";
import { blurControlsWhenDisabled } from "../../test/blurOnDisable";
import { API, server, setupMswServer } from "../../test/msw";
import { CLIENT_ID, MANAGER, renderWorkspace, serveWorkspace, type StoredRequest } from "./workspaceTestKit";

setupMswServer();
blurControlsWhenDisabled();
beforeEach(() => signIn());
afterEach(() => clearSession());

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const PREPARER: Partial<ClientCapabilities> = { ...MANAGER, canPrepareAuthorisationRequest: true, canSendAuthorisationRequest: true };

const POOLS = [
  { id: "pool-web", projectId: "p-web", scopeId: "s-web", scopeName: "Website redesign", topology: "shared_project", currency: "AUD", currentLimitMinor: 1000000, feesUsedMinor: 250000, remainingMinor: 750000 },
  { id: "pool-design", projectId: "p-web", scopeId: "s-design", scopeName: "Design phase", topology: "independent_phase", currency: "AUD", currentLimitMinor: 0, feesUsedMinor: 0, remainingMinor: 0 },
  { id: "pool-app", projectId: "p-app", scopeId: "s-app", scopeName: "App build", topology: "shared_project", currency: "AUD", currentLimitMinor: 500000, feesUsedMinor: 0, remainingMinor: 500000 },
];

const endOfYesterday = () => `${new Date(Date.now() - 86_400_000).toISOString().slice(0, 10)}T23:59:59.000Z`;

function request(id: string, extra: Partial<StoredRequest> = {}): StoredRequest {
  return {
    id,
    projectId: "p-web",
    status: "draft",
    revisionNumber: 1,
    reason: "Extra pages",
    approvers: [{ id: "ap-dana", contactId: "k-dana", name: "Dana Whitfield" }],
    lines: [{ id: "l1", poolId: "pool-web", scopeId: "s-web", currency: "AUD", currentLimitMinor: 1000000, requestedIncreaseMinor: 250000, proposedLimitMinor: 1250000, feesUsedMinor: 250000 }],
    createdAt: "2026-03-01T01:00:00.000Z",
    ...extra,
  };
}

/** Acme with two projects holding pools, Ada as a current approver and Len whose approver grant ended yesterday. */
function serveAuthorisations({ capabilities = PREPARER, requests = [] as StoredRequest[] } = {}) {
  const service = serveWorkspace({ capabilities });
  service.projects.push({ id: "p-app", name: "Mobile app", isActive: true, canSeeFinancials: true, managers: [] });
  service.authorisationPools.push(...POOLS);
  service.authorisationRequests.push(...requests);
  service.contacts.push({
    id: "k-len",
    firstName: "Len",
    lastName: "Old",
    email: "len@acme.test",
    isPrimary: false,
    commercialRoles: [],
    projectGrants: [{ projectId: "p-web", capabilities: ["authorisation_approver"], effectiveFrom: "2026-01-01T00:00:00.000Z", expiresAt: endOfYesterday() }],
  });
  return service;
}

const section = () => screen.findByRole("region", { name: "Customer authorisation requests" });
const rowOf = (title: string) => screen.getByText(title).closest("tr") as HTMLElement;

/** Holds the next call to `path` until released; the fake Service then answers it. */
function holdNext(path: string) {
  let release: () => void = () => undefined;
  const gate = new Promise<void>((resolve) => (release = resolve));
  server.use(
    http.post(`${API}${path}`, async () => {
      await gate;
    }, { once: true }),
  );
  return release;
}

async function openFormFromMenu() {
  await userEvent.click(await screen.findByRole("button", { name: /^Actions/ }));
  await userEvent.click(screen.getByRole("menuitem", { name: "Request additional authorisation" }));
  return screen.getByRole("dialog", { name: "Request additional authorisation" });
}

describe("the authorisation request form", () => {
  it("offers only current approvers, checks the form, previews it and saves the exact draft", async () => {
    const service = serveAuthorisations();
    renderWorkspace();
    const dialog = await openFormFromMenu();
    const loadsBefore = service.loads();

    const approvers = within(dialog).getByRole("group", { name: "Customer approvers" });
    expect(within(approvers).getAllByRole("checkbox").map((box) => box.closest("label")?.textContent)).toEqual(["Ada Lane (ada@acme.test)"]);
    expect(within(dialog).getByLabelText("Project")).toHaveValue("p-web");

    const save = within(dialog).getByRole("button", { name: "Save draft" });
    const reason = within(dialog).getByLabelText("Reason");
    await userEvent.click(save);
    expect(within(dialog).getByRole("alert")).toHaveTextContent("Project and reason are required");
    expect(reason).toHaveAccessibleDescription("Project and reason are required");
    expect(reason).toHaveAttribute("aria-invalid", "true");

    await userEvent.type(reason, "  Extra pages requested ");
    await userEvent.click(save);
    const increases = within(dialog).getByRole("group", { name: "Authorisation increases" });
    expect(within(dialog).getByRole("alert")).toHaveTextContent("Select at least one scope and enter a positive increase");
    expect(increases).toHaveAccessibleDescription("Select at least one scope and enter a positive increase");
    expect(within(increases).getByRole("checkbox", { name: "Website redesign" })).toHaveAccessibleDescription(
      "Shared project envelope · Current A$10,000.00 · Used A$2,500.00",
    );

    await userEvent.click(within(increases).getByRole("checkbox", { name: "Website redesign" }));
    await userEvent.type(within(dialog).getByLabelText("Increase (AUD)"), "4.35");
    await userEvent.click(within(approvers).getByRole("checkbox", { name: /Ada Lane/ }));
    await userEvent.type(within(dialog).getByLabelText("PO / reference"), " PO-7 ");
    await userEvent.type(within(dialog).getByLabelText("Evidence links (one per line)"), " https://a.test/1 {Enter}{Enter}   {Enter}https://a.test/2");
    expect(service.writes()).toEqual([]);

    await userEvent.click(within(dialog).getByRole("button", { name: "Preview customer view" }));
    expect(within(dialog).getByText("Customer preview")).toBeInTheDocument();
    expect(within(dialog).getByRole("heading", { name: "Acme Inc. · Authorisation increase" })).toHaveFocus();
    const line = within(dialog).getByRole("listitem");
    expect(line).toHaveTextContent("Website redesign");
    expect(line).toHaveTextContent("Shared project envelope");
    expect(line).toHaveTextContent("Current A$10,000.00");
    expect(line).toHaveTextContent("+ A$4.35");
    expect(line).toHaveTextContent("Proposed A$10,004.35");
    expect(within(dialog).getByText("Extra pages requested")).toBeInTheDocument();
    expect(within(dialog).getByText("Approval applies every line atomically. It does not approve time, an invoice or a payment.")).toBeInTheDocument();
    await userEvent.click(within(dialog).getByRole("button", { name: "Refresh preview" }));
    expect(within(dialog).getByText("Proposed A$10,004.35")).toBeInTheDocument();
    await userEvent.click(within(dialog).getByRole("button", { name: "Back to edit" }));
    expect(within(dialog).getByLabelText("Increase (AUD)")).toHaveValue("4.35");

    await userEvent.click(save);
    await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());
    expect(service.writes()).toEqual([
      {
        method: "POST",
        path: `/clients/${CLIENT_ID}/authorisation-requests`,
        body: {
          projectId: "p-web",
          reason: "Extra pages requested",
          message: null,
          approverContactIds: ["k-ada"],
          purchaseOrderReference: "PO-7",
          evidenceUrls: ["https://a.test/1", "https://a.test/2"],
          expiresAt: null,
          lines: [{ poolId: "pool-web", requestedIncreaseMinor: 435, forecastMinor: null }],
          idempotencyKey: expect.stringMatching(UUID),
        },
      },
    ]);
    expect(service.loads()).toBeGreaterThan(loadsBefore);
    expect(within(await section()).getByText("Website redesign · revision 1")).toBeInTheDocument();
  });

  it.each([
    ["an unknown outcome (503) keeps", 503, true],
    ["a plain refusal (400) replaces", 400, false],
  ])("keeps the form open with the Service's message, shows Saving… on the retry; %s the idempotency key", async (_case, status, sameKey) => {
    const service = serveAuthorisations();
    service.failAuthorisation.push(status);
    renderWorkspace();
    const dialog = await openFormFromMenu();
    await userEvent.type(within(dialog).getByLabelText("Reason"), "More work");
    await userEvent.click(within(dialog).getByRole("checkbox", { name: "Design phase" }));
    await userEvent.type(within(dialog).getByLabelText("Increase (AUD)"), "2500");
    await userEvent.click(within(dialog).getByRole("button", { name: "Save draft" }));
    expect(await within(dialog).findByRole("alert")).toHaveTextContent("Approver grant is not in force");
    await waitFor(() => expect(within(dialog).getByRole("alert")).toHaveFocus());

    const release = holdNext(`/clients/${CLIENT_ID}/authorisation-requests`);
    await userEvent.click(within(dialog).getByRole("button", { name: "Save draft" }));
    expect(within(dialog).getByRole("button", { name: "Saving…" })).toBeDisabled();
    await userEvent.keyboard("{Escape}");
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    release();
    await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());
    const [first, second] = service.writes().map((w) => (w.body as { idempotencyKey: string }).idempotencyKey);
    expect(second === first).toBe(sameKey);
  });

  it.each([
    ["an unreadable forecast", "5", "12.3.4", "Forecast (AUD, optional)", "Enter each forecast as an amount, such as 1250.00"],
    ["a third decimal in the increase", "4.355", "", "Increase (AUD)", "Enter amounts with at most two decimals, such as 1250.25"],
    ["a third decimal in the forecast", "5", "1,250.001", "Forecast (AUD, optional)", "Enter amounts with at most two decimals, such as 1250.25"],
  ])("refuses %s as typed, marking the field, and saves the exact amounts once corrected", async (_case, increase, forecast, field, message) => {
    const service = serveAuthorisations();
    renderWorkspace();
    const dialog = await openFormFromMenu();
    await userEvent.type(within(dialog).getByLabelText("Reason"), "More work");
    await userEvent.click(within(dialog).getByRole("checkbox", { name: "Website redesign" }));
    await userEvent.type(within(dialog).getByLabelText("Increase (AUD)"), increase);
    if (forecast) await userEvent.type(within(dialog).getByLabelText("Forecast (AUD, optional)"), forecast);
    await userEvent.click(within(dialog).getByRole("button", { name: "Save draft" }));
    expect(within(dialog).getByRole("alert")).toHaveTextContent(message);
    expect(within(dialog).getByLabelText(field)).toHaveAttribute("aria-invalid", "true");
    expect(service.writes()).toEqual([]);

    await userEvent.clear(within(dialog).getByLabelText("Increase (AUD)"));
    await userEvent.type(within(dialog).getByLabelText("Increase (AUD)"), "4.35");
    await userEvent.clear(within(dialog).getByLabelText("Forecast (AUD, optional)"));
    await userEvent.type(within(dialog).getByLabelText("Forecast (AUD, optional)"), "1,250.00");
    await userEvent.click(within(dialog).getByRole("button", { name: "Save draft" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());
    expect(service.writes().map((w) => (w.body as { lines: unknown }).lines)).toEqual([[{ poolId: "pool-web", requestedIncreaseMinor: 435, forecastMinor: 125000 }]]);
  });

  it("revises a request sent back with changes, starting from its values", async () => {
    const service = serveAuthorisations({
      requests: [
        request("r-back", {
          status: "changes_requested",
          message: "Please split the work",
          purchaseOrderReference: "PO-1",
          evidenceUrls: ["https://a.test/plan"],
          expiresAt: "2027-02-28T23:59:59.000Z",
          approvers: [{ id: "ap-ada", contactId: "k-ada", name: "Ada Lane" }],
          lines: [{ id: "l1", poolId: "pool-design", currency: "AUD", currentLimitMinor: 0, requestedIncreaseMinor: 250050, feesUsedMinor: 0, forecastMinor: 99 }],
        }),
      ],
    });
    renderWorkspace();
    const row = within(await section()).getByText("Website redesign · revision 1").closest("tr") as HTMLElement;
    await userEvent.click(within(row).getByRole("button", { name: "Create revision" }));
    const dialog = screen.getByRole("dialog", { name: "Revise authorisation request · v2" });
    expect(within(dialog).getByLabelText("Project")).toBeDisabled();
    expect(within(dialog).getByLabelText("Reason")).toHaveValue("Extra pages");
    expect(within(dialog).getByLabelText("Customer message")).toHaveValue("Please split the work");
    expect(within(dialog).getByLabelText("Expiry")).toHaveValue("2027-02-28");
    expect(within(dialog).getByLabelText("Evidence links (one per line)")).toHaveValue("https://a.test/plan");
    expect(within(dialog).getByRole("checkbox", { name: "Design phase" })).toBeChecked();
    expect(within(dialog).getByRole("checkbox", { name: "Website redesign" })).not.toBeChecked();
    expect(within(dialog).getByLabelText("Increase (AUD)")).toHaveValue("2500.50");
    expect(within(dialog).getByLabelText("Forecast (AUD, optional)")).toHaveValue("0.99");
    expect(within(dialog).getByRole("checkbox", { name: /Ada Lane/ })).toBeChecked();

    await userEvent.click(within(dialog).getByRole("button", { name: "Create revision" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());
    expect(service.writes()).toEqual([
      {
        method: "POST",
        path: `/clients/${CLIENT_ID}/authorisation-requests/r-back/revisions`,
        body: {
          projectId: "p-web",
          reason: "Extra pages",
          message: "Please split the work",
          approverContactIds: ["k-ada"],
          purchaseOrderReference: "PO-1",
          evidenceUrls: ["https://a.test/plan"],
          expiresAt: "2027-02-28T23:59:59.000Z",
          lines: [{ poolId: "pool-design", requestedIncreaseMinor: 250050, forecastMinor: 99 }],
          idempotencyKey: expect.stringMatching(UUID),
        },
      },
    ]);
    const revision = rowOf("Website redesign · revision 2");
    expect(within(revision).getByText("Supersedes an earlier frozen revision")).toBeInTheDocument();
  });

  it("opens for the project whose row asked, and only rows that qualify ask", async () => {
    serveAuthorisations();
    renderWorkspace();
    const projects = await screen.findByRole("region", { name: "Projects" });
    await userEvent.click(within(projects).getByRole("button", { name: "Show archived projects (1)" }));
    expect(within(projects).queryByRole("button", { name: "Request authorisation for Old site" })).not.toBeInTheDocument();
    expect(within(projects).getByRole("button", { name: "Request authorisation for Website redesign" })).toBeInTheDocument();
    await userEvent.click(within(projects).getByRole("button", { name: "Request authorisation for Mobile app" }));
    const dialog = screen.getByRole("dialog", { name: "Request additional authorisation" });
    expect(within(dialog).getByLabelText("Project")).toHaveValue("p-app");
    const increases = within(dialog).getByRole("group", { name: "Authorisation increases" });
    expect(within(increases).getAllByRole("checkbox").map((box) => box.closest("label")?.textContent)).toEqual(["App build"]);
    expect(within(dialog).getByText("No contact has the Authorisation approver role. A draft can be saved, but it cannot be sent.")).toBeInTheDocument();
  });
});

describe("the requests section", () => {
  const REQUESTS = [
    request("r-draft", { revisionNumber: 1 }),
    request("r-sent", { revisionNumber: 2, status: "sent", sentAt: "2026-03-02T01:00:00.000Z" }),
    request("r-viewed", { revisionNumber: 3, status: "viewed" }),
    request("r-back", { revisionNumber: 4, status: "changes_requested" }),
  ];
  it.each([
    ["prepare and send", PREPARER, [["Create customer decision link", "Withdraw"], ["Withdraw"], ["Withdraw"], ["Create revision"]]],
    ["send only", { ...MANAGER, canSendAuthorisationRequest: true }, [["Create customer decision link"], [], [], []]],
    ["prepare only", { ...MANAGER, canPrepareAuthorisationRequest: true }, [["Withdraw"], ["Withdraw"], ["Withdraw"], ["Create revision"]]],
    ["neither", MANAGER, [[], [], [], []]],
  ])("offers each open request's actions by status to a user who may %s", async (_who, capabilities, actions) => {
    serveAuthorisations({ capabilities, requests: REQUESTS });
    renderWorkspace();
    const found = within(await section());
    expect(found.getByText("Open 4")).toBeInTheDocument();
    const offered = REQUESTS.map((r) => within(rowOf(`Website redesign · revision ${r.revisionNumber}`)).queryAllByRole("button").map((b) => b.textContent));
    expect(offered).toEqual(actions);
    expect(rowOf("Website redesign · revision 2")).toHaveTextContent("Created 1 Mar 2026Sent 2 Mar 2026");
    expect(rowOf("Website redesign · revision 4")).toHaveTextContent("changes requested");
    expect(rowOf("Website redesign · revision 1")).toHaveTextContent("Website redesignA$10,000.00 + A$2,500.00 = A$12,500.00 · used A$2,500.00");
  });

  it.each([
    ["a user who may prepare, without requests", PREPARER, [], true],
    ["a user who may not prepare, with requests", MANAGER, [request("r-old", { status: "approved" })], true],
    ["a user who may not prepare, without requests", MANAGER, [], false],
  ])("shows the section and its navigation entry to %s: %s", async (_who, capabilities, requests, shown) => {
    serveAuthorisations({ capabilities, requests });
    renderWorkspace();
    const navigation = await screen.findByRole("navigation", { name: "Client sections" });
    await screen.findByRole("region", { name: "Projects" });
    expect(within(navigation).queryByRole("link", { name: "Authorisations" }) !== null).toBe(shown);
    expect(screen.queryByRole("region", { name: "Customer authorisation requests" }) !== null).toBe(shown);
  });

  it("lists closed requests in a collapsible history and an empty open list as None.", async () => {
    serveAuthorisations({ requests: [request("r-old", { status: "approved", revisionNumber: 1 }), request("r-gone", { status: "withdrawn", revisionNumber: 2, approvers: [] })] });
    renderWorkspace();
    const found = within(await section());
    expect(found.getByText("Open 0")).toBeInTheDocument();
    expect(found.getByText("None.")).toBeInTheDocument();
    const toggle = found.getByRole("button", { name: "Decision and revision history (2)" });
    expect(toggle).toHaveAttribute("aria-expanded", "false");
    await userEvent.click(toggle);
    expect(toggle).toHaveAttribute("aria-expanded", "true");
    expect(rowOf("Website redesign · revision 1")).toHaveTextContent("approved");
    expect(rowOf("Website redesign · revision 2")).toHaveTextContent("Missing approver");
    expect(within(rowOf("Website redesign · revision 2")).queryAllByRole("button")).toEqual([]);
  });

  it("refuses to send a request without approvers and sends nothing", async () => {
    const service = serveAuthorisations({ requests: [request("r-draft", { approvers: [] })] });
    renderWorkspace();
    const found = within(await section());
    await userEvent.click(found.getByRole("button", { name: "Create customer decision link" }));
    expect(found.getByRole("alert")).toHaveTextContent("Assign a currently authorised customer approver before sending.");
    expect(screen.queryByRole("alertdialog")).not.toBeInTheDocument();
    expect(service.writes()).toEqual([]);
  });

  it("sends after the confirmation and shows each approver's link once, kept nowhere", async () => {
    const service = serveAuthorisations({
      requests: [request("r-draft", { approvers: [{ id: "ap-dana", contactId: "k-dana", name: "Dana Whitfield" }, { id: "ap-ada", contactId: "k-ada", name: "Ada Lane" }] })],
    });
    renderWorkspace();
    const found = within(await section());
    const loadsBefore = service.loads();
    await userEvent.click(found.getByRole("button", { name: "Create customer decision link" }));
    const confirm = screen.getByRole("alertdialog", { name: "Create customer decision links?" });
    expect(confirm).toHaveAccessibleDescription(
      "Revision 1. A separate one-time secure link will be created for every designated customer approver. Customer decisions cannot be recorded by an internal user.",
    );
    const release = holdNext(`/clients/${CLIENT_ID}/authorisation-requests/r-draft/send`);
    await userEvent.click(within(confirm).getByRole("button", { name: "Create secure links" }));
    expect(within(confirm).getByRole("button", { name: "Saving…" })).toBeDisabled();
    release();

    const banner = await found.findByRole("status");
    expect(banner).toHaveTextContent("Secure customer links (shown once)");
    await waitFor(() => expect(within(banner).getByText("Secure customer links (shown once)")).toHaveFocus());
    const links = within(banner).getAllByRole("link");
    expect(links.map((link) => [link.textContent, link.getAttribute("href"), link.getAttribute("target"), link.getAttribute("rel")])).toEqual([
      ["Dana Whitfield (k-dana@acme.test)", "https://velmora.test/customer-authorisations/token-k-dana", "_blank", "noopener noreferrer"],
      ["Ada Lane", "https://velmora.test/customer-authorisations/token-k-ada", "_blank", "noopener noreferrer"],
    ]);
    expect(service.writes()).toEqual([
      { method: "POST", path: `/clients/${CLIENT_ID}/authorisation-requests/r-draft/send`, body: { idempotencyKey: expect.stringMatching(UUID) } },
    ]);
    await waitFor(() => expect(service.loads()).toBeGreaterThan(loadsBefore));
    await waitFor(() => expect(rowOf("Website redesign · revision 1")).toHaveTextContent("sent"));
    const stored = [localStorage, sessionStorage].flatMap((storage) => Object.keys(storage).map((key) => storage.getItem(key) ?? ""));
    expect(stored.some((value) => value.includes("token-k-"))).toBe(false);

    await userEvent.click(within(banner).getByRole("button", { name: "Dismiss" }));
    expect(screen.queryByText("Secure customer links (shown once)")).not.toBeInTheDocument();
  });

  it("withdraws after the confirmation, moving the request into the history", async () => {
    const service = serveAuthorisations({ requests: [request("r-sent", { status: "sent" })] });
    renderWorkspace();
    const found = within(await section());
    await userEvent.click(found.getByRole("button", { name: "Withdraw" }));
    const confirm = screen.getByRole("alertdialog", { name: "Withdraw authorisation request?" });
    expect(confirm).toHaveAccessibleDescription("Revision 1. The customer links will no longer be usable after withdrawal.");
    expect(within(confirm).getByRole("button", { name: "Withdraw" })).toHaveClass("button--danger");
    await userEvent.click(within(confirm).getByRole("button", { name: "Withdraw" }));
    expect(await found.findByText("Open 0")).toBeInTheDocument();
    expect(found.getByRole("button", { name: "Decision and revision history (1)" })).toBeInTheDocument();
    await waitFor(() => expect(found.getByRole("heading", { name: "Customer authorisation requests" })).toHaveFocus());
    expect(service.writes()).toEqual([
      { method: "POST", path: `/clients/${CLIENT_ID}/authorisation-requests/r-sent/withdraw`, body: { idempotencyKey: expect.stringMatching(UUID) } },
    ]);
  });

  it.each([
    ["an unknown outcome (503) keeps", 503, true],
    ["a plain refusal (409) replaces", 409, false],
  ])("shows a failed action's message and keeps the request; retrying after %s its key", async (_case, status, sameKey) => {
    const service = serveAuthorisations({ requests: [request("r-draft")] });
    service.failAuthorisation.push(status);
    renderWorkspace();
    const found = within(await section());
    await userEvent.click(found.getByRole("button", { name: "Create customer decision link" }));
    await userEvent.click(screen.getByRole("button", { name: "Create secure links" }));
    expect(await found.findByRole("alert")).toHaveTextContent("Request is no longer a draft");
    expect(screen.queryByRole("alertdialog")).not.toBeInTheDocument();
    expect(found.queryByText("Secure customer links (shown once)")).not.toBeInTheDocument();
    expect(rowOf("Website redesign · revision 1")).toHaveTextContent("draft");

    await userEvent.click(found.getByRole("button", { name: "Create customer decision link" }));
    await userEvent.click(screen.getByRole("button", { name: "Create secure links" }));
    expect(await found.findByText("Secure customer links (shown once)")).toBeInTheDocument();
    const [first, second] = service.writes().map((w) => (w.body as { idempotencyKey: string }).idempotencyKey);
    expect(second === first).toBe(sameKey);
  });

  it.each([
    ["was applied but answered 503", () => HttpResponse.json({ error: "Service unavailable" }, { status: 503 })],
    ["was applied but its reply could not be read", () => HttpResponse.json({ decisionLinks: "not a list" })],
  ])("offers the send again, with the same key, when it %s and the reload shows the request sent", async (_case, reply) => {
    const service = serveAuthorisations({ requests: [request("r-draft")] });
    const keys: string[] = [];
    server.use(
      http.post(
        `${API}/clients/${CLIENT_ID}/authorisation-requests/r-draft/send`,
        async ({ request: sent }) => {
          keys.push(((await sent.json()) as { idempotencyKey: string }).idempotencyKey);
          const stored = service.authorisationRequests.find((r) => r.id === "r-draft")!;
          stored.status = "sent";
          return reply();
        },
        { once: true },
      ),
    );
    renderWorkspace();
    const found = within(await section());
    await userEvent.click(found.getByRole("button", { name: "Create customer decision link" }));
    await userEvent.click(screen.getByRole("button", { name: "Create secure links" }));
    expect(await found.findByRole("alert")).toBeInTheDocument();
    await waitFor(() => expect(rowOf("Website redesign · revision 1")).toHaveTextContent("sent"));

    const row = rowOf("Website redesign · revision 1");
    await userEvent.click(within(row).getByRole("button", { name: "Create customer decision link" }));
    await userEvent.click(screen.getByRole("button", { name: "Create secure links" }));
    expect(await found.findByText("Secure customer links (shown once)")).toBeInTheDocument();
    const retried = service.writes().map((w) => (w.body as { idempotencyKey: string }).idempotencyKey);
    expect(retried).toEqual([keys[0]]);
    expect(keys[0]).toMatch(UUID);
    // Settled: the links were shown, so the action goes back to drafts only.
    expect(within(rowOf("Website redesign · revision 1")).queryByRole("button", { name: "Create customer decision link" })).not.toBeInTheDocument();
  });
});

import type { Browser, Page } from "@playwright/test";
import { expectNoSeriousViolations } from "./axe";
import { expect, test } from "./fixtures";

// Customer authorisation end to end against the real Service and its demo
// data: a manager asks Acme Inc. for more T&M budget on Website redesign and
// creates the secure link; the customer's approver decides on the public
// page in a browser that has never signed in; the workspace follows. Dana
// Whitfield is the demo's designated approver on Website redesign.

// Approvals raise Acme's authorisation limits and every request adds to its
// lists: a Service of their own.
test.use({ serviceGroup: "customer-authorisation", person: "manager" });

const APPROVER = "Dana Whitfield";
const APPROVER_LINK = "Dana Whitfield (dana.whitfield@acme.example)";
const DECLARATION = "I am the designated customer approver and confirm I have reviewed the current and proposed limits.";

interface Pool {
  id: string;
  projectId: string;
  currency: string;
  currentLimitMinor: number;
}

interface Dashboard {
  projects: { id: string; name: string }[];
  authorisationPools: Pool[];
  authorisationRequests: { id: string; reason: string; status: string; revisionNumber?: number }[];
}

async function api<T>(page: Page, method: string, path: string, body?: unknown): Promise<T> {
  const token = await page.evaluate(() => localStorage.getItem("ov_at"));
  const reply = await page.request.fetch(`/api${path}`, {
    method,
    headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
    data: body === undefined ? undefined : JSON.stringify(body),
  });
  expect(reply.ok(), `${method} ${path}: ${await reply.text()}`).toBe(true);
  return (await reply.json()) as T;
}

async function acmeId(page: Page): Promise<string> {
  await page.goto("/day");
  const clients = await api<{ id: string; name: string }[]>(page, "GET", "/clients");
  const acme = clients.find((c) => c.name === "Acme Inc.");
  expect(acme, "the demo client Acme Inc.").toBeTruthy();
  return acme!.id;
}

async function websitePool(page: Page, clientId: string): Promise<Pool> {
  const dashboard = await api<Dashboard>(page, "GET", `/clients/${clientId}/dashboard`);
  const website = dashboard.projects.find((p) => p.name === "Website redesign");
  const pool = dashboard.authorisationPools.find((p) => p.projectId === website?.id);
  expect(pool, "Website redesign's authorisation pool").toBeTruthy();
  return pool!;
}

/** Each test's requests carry a reason of their own, so rows are found however many there are. */
function uniqueReason(what: string): string {
  return `${what} ${Date.now().toString(36)}${Math.random().toString(36).slice(2, 6)}`;
}

const requestsSection = (page: Page) => page.getByRole("region", { name: "Customer authorisation requests" });
const rowOf = (page: Page, reason: string) => requestsSection(page).getByRole("row").filter({ hasText: reason });

async function showHistory(page: Page) {
  const toggle = requestsSection(page).getByRole("button", { name: /^Decision and revision history/ });
  if ((await toggle.getAttribute("aria-expanded")) !== "true") await toggle.click();
}

/** The amount as the workspace writes it, in the browser's own locale. */
function moneyInPage(page: Page, minor: number, currency: string): Promise<string> {
  return page.evaluate(([m, c]) => new Intl.NumberFormat(undefined, { style: "currency", currency: c as string }).format((m as number) / 100), [minor, currency]);
}

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

/** Sends the draft whose reason is given and returns the approver's link from the shown-once banner. */
async function createDecisionLink(page: Page, reason: string): Promise<string> {
  await rowOf(page, reason).getByRole("button", { name: "Create customer decision link" }).click();
  const confirm = page.getByRole("alertdialog", { name: "Create customer decision links?" });
  await expect(confirm).toContainText("A separate one-time secure link will be created for every designated customer approver.");
  await confirm.getByRole("button", { name: "Create secure links" }).click();
  await expect(confirm).toBeHidden();
  const banner = requestsSection(page).getByRole("status").filter({ hasText: "Secure customer links (shown once)" });
  const link = banner.getByRole("link", { name: APPROVER_LINK });
  await expect(link).toHaveAttribute("target", "_blank");
  const href = await link.getAttribute("href");
  expect(href).toMatch(/\/customer-authorisations\/[^/]+$/);
  return href!;
}

/** A browser that has never signed in: no cookies, no stored session. */
async function customerPage(browser: Browser, baseURL: string | undefined): Promise<Page> {
  const context = await browser.newContext({ baseURL, storageState: { cookies: [], origins: [] } });
  return context.newPage();
}

const card = (page: Page) => page.getByRole("main", { name: "Customer authorisation" });

async function openLink(page: Page, href: string) {
  await page.goto(href);
  await expect(card(page).getByText("Acme Inc. · Website redesign")).toBeVisible();
}

test("a manager's request for 2,500.00 is approved by the customer through the secure link, and the limit rises by it", async ({ page, browser, baseURL }) => {
  test.setTimeout(120_000);
  const clientId = await acmeId(page);
  const before = await websitePool(page, clientId);
  const reason = uniqueReason("Second sprint of the redesign");

  await page.goto(`/clients/${clientId}`);
  await requestsSection(page).getByRole("button", { name: "Request additional authorisation" }).click();
  const form = page.getByRole("dialog", { name: "Request additional authorisation" });
  await form.getByLabel("Project").selectOption({ label: "Website redesign" });
  const increases = form.getByRole("group", { name: "Authorisation increases" });
  await increases.getByRole("checkbox").first().check();
  await form.getByLabel(`Increase (${before.currency})`).fill("2500");
  await form.getByLabel("Reason", { exact: true }).fill(reason);
  await form.getByLabel("Customer message").fill("The redesign needs a second sprint.");
  await form.getByRole("group", { name: "Customer approvers" }).getByRole("checkbox", { name: new RegExp(APPROVER) }).check();

  await form.getByRole("button", { name: "Preview customer view" }).click();
  await expect(form.getByText("Customer preview")).toBeVisible();
  await expect(form.getByRole("heading", { name: "Acme Inc. · Authorisation increase" })).toBeVisible();
  await expect(form.getByText(`+ ${await moneyInPage(page, 250_000, before.currency)}`)).toBeVisible();
  await expect(form.getByText(`Proposed ${await moneyInPage(page, before.currentLimitMinor + 250_000, before.currency)}`)).toBeVisible();
  await form.getByRole("button", { name: "Save draft" }).click();
  await expect(form).toBeHidden();

  await expect(rowOf(page, reason)).toContainText("Website redesign · revision 1");
  const href = await createDecisionLink(page, reason);
  expect(new URL(href).origin).toBe(new URL(page.url()).origin);

  // The customer, signed out.
  const customer = await customerPage(browser, baseURL);
  const scripts: string[] = [];
  const calls: string[] = [];
  customer.on("request", (request) => {
    const url = new URL(request.url());
    if (request.resourceType() === "script") scripts.push(url.pathname);
    if (url.pathname.startsWith("/api/")) calls.push(`${request.method()} ${url.pathname}`);
  });
  await openLink(customer, href);
  await expect(customer).toHaveURL(href);
  await expect(customer).toHaveTitle(/^Customer authorisation/);
  const view = card(customer);
  await expect(view.getByText("The redesign needs a second sprint.")).toBeVisible();
  await expect(view.getByText(`Designated approver: ${APPROVER_LINK}`)).toBeVisible();
  await expect(view.getByRole("columnheader", { name: "Proposed limit" })).toBeVisible();
  await expect(view.getByRole("cell", { name: /2,500\.00/ }).first()).toBeVisible();

  const approve = view.getByRole("button", { name: "Approve" });
  await expect(approve).toBeDisabled();
  await expect(view.getByRole("button", { name: "Request changes" })).toBeDisabled();
  await expect(view.getByRole("button", { name: "Decline" })).toBeDisabled();
  await view.getByRole("checkbox", { name: DECLARATION }).check();
  await expect(approve).toBeEnabled();
  await expect(view.getByRole("button", { name: "Decline" })).toBeDisabled();
  await approve.click();
  await expect(view.getByText("Authorisation approved.")).toBeFocused();
  await expect(view.getByRole("button", { name: "Approve" })).toHaveCount(0);

  // The page is the small sessionless application: no signed-in chunk, no session call.
  expect(scripts.some((s) => /\/PublicApp-/.test(s)), `scripts loaded: ${scripts.join(", ")}`).toBe(true);
  expect(scripts.filter((s) => /\/(BrowserApp|Layout)-/.test(s)), `scripts loaded: ${scripts.join(", ")}`).toEqual([]);
  expect(calls.filter((c) => !c.includes("/clients/customer-authorisations/"))).toEqual([]);

  // One decision per link.
  await customer.reload();
  await expect(card(customer).getByRole("alert")).toBeVisible();
  await expect(card(customer).getByRole("button", { name: "Approve" })).toHaveCount(0);
  await customer.context().close();

  // The workspace follows.
  await page.reload();
  await showHistory(page);
  await expect(rowOf(page, reason)).toContainText(/approved/i);
  await expect(rowOf(page, reason).getByRole("button")).toHaveCount(0);
  const after = await websitePool(page, clientId);
  expect(after.currentLimitMinor).toBe(before.currentLimitMinor + 250_000);
  await requestsSection(page).getByRole("button", { name: "Request additional authorisation" }).click();
  const next = page.getByRole("dialog", { name: "Request additional authorisation" });
  await next.getByLabel("Project").selectOption({ label: "Website redesign" });
  await expect(next.getByRole("group", { name: "Authorisation increases" }).getByRole("checkbox").first()).toHaveAccessibleDescription(
    new RegExp(`Current ${escapeRegExp(await moneyInPage(page, after.currentLimitMinor, after.currency))}`),
  );
  await next.getByRole("button", { name: "Cancel" }).click();
});

test("a customer's request for changes is revised into version 2, which is sent and withdrawn, and its link stops working", async ({ page, browser, baseURL }) => {
  test.setTimeout(120_000);
  const clientId = await acmeId(page);
  const before = await websitePool(page, clientId);
  const reason = uniqueReason("Content migration");

  await page.goto(`/clients/${clientId}`);
  await requestsSection(page).getByRole("button", { name: "Request additional authorisation" }).click();
  const form = page.getByRole("dialog", { name: "Request additional authorisation" });
  await form.getByLabel("Project").selectOption({ label: "Website redesign" });
  await form.getByRole("group", { name: "Authorisation increases" }).getByRole("checkbox").first().check();
  await form.getByLabel(`Increase (${before.currency})`).fill("1200");
  await form.getByLabel("Reason", { exact: true }).fill(reason);
  await form.getByRole("group", { name: "Customer approvers" }).getByRole("checkbox", { name: new RegExp(APPROVER) }).check();
  await form.getByRole("button", { name: "Save draft" }).click();
  await expect(form).toBeHidden();
  const firstLink = await createDecisionLink(page, reason);

  const customer = await customerPage(browser, baseURL);
  await openLink(customer, firstLink);
  const view = card(customer);
  // Without the request's message the customer reads its reason.
  await expect(view.getByText(reason)).toBeVisible();
  await view.getByRole("checkbox", { name: DECLARATION }).check();
  await expect(view.getByRole("button", { name: "Request changes" })).toBeDisabled();
  const reasonBox = view.getByRole("textbox", { name: "Reason or comments" });
  await expect(reasonBox).toHaveAccessibleDescription("Required when declining or requesting changes.");
  await reasonBox.fill("Please split migration from design");
  await view.getByRole("button", { name: "Request changes" }).click();
  await expect(view.getByText("Changes requested.")).toBeVisible();

  await page.reload();
  const sentBack = rowOf(page, reason);
  await expect(sentBack).toContainText(/changes requested/i);
  await sentBack.getByRole("button", { name: "Create revision" }).click();
  const revision = page.getByRole("dialog", { name: "Revise authorisation request · v2" });
  const revisedReason = `${reason} (split)`;
  await expect(revision.getByLabel("Reason", { exact: true })).toHaveValue(reason);
  await expect(revision.getByLabel(`Increase (${before.currency})`)).toHaveValue(/^1200(\.0+)?$/);
  await revision.getByLabel("Reason", { exact: true }).fill(revisedReason);
  await revision.getByRole("button", { name: "Create revision" }).click();
  await expect(revision).toBeHidden();

  const second = rowOf(page, revisedReason);
  await expect(second).toContainText("Website redesign · revision 2");
  await expect(second).toContainText("Supersedes an earlier frozen revision");
  const secondLink = await createDecisionLink(page, revisedReason);
  expect(secondLink).not.toBe(firstLink);

  await rowOf(page, revisedReason).getByRole("button", { name: "Withdraw" }).click();
  const confirm = page.getByRole("alertdialog", { name: "Withdraw authorisation request?" });
  await expect(confirm).toContainText("Revision 2. The customer links will no longer be usable after withdrawal.");
  await confirm.getByRole("button", { name: "Withdraw" }).click();
  await expect(confirm).toBeHidden();
  await showHistory(page);
  await expect(rowOf(page, revisedReason)).toContainText(/withdrawn/i);

  await customer.goto(secondLink);
  await expect(card(customer).getByRole("alert")).toBeVisible();
  await expect(card(customer).getByRole("button", { name: "Approve" })).toHaveCount(0);
  await customer.context().close();
  expect((await websitePool(page, clientId)).currentLimitMinor).toBe(before.currentLimitMinor);
});

const THEMES = ["light", "dark"] as const;
const SIZES = [
  { width: 1280, height: 800 },
  { width: 390, height: 844 },
] as const;

test("the customer's page has no serious accessibility faults in both themes at both widths", async ({ page, browser, baseURL }) => {
  test.setTimeout(180_000);
  const clientId = await acmeId(page);
  const pool = await websitePool(page, clientId);
  const contacts = await api<{ id: string; firstName: string | null; lastName: string | null }[]>(page, "GET", `/clients/${clientId}/contacts`);
  const dana = contacts.find((c) => `${c.firstName} ${c.lastName}` === APPROVER);
  expect(dana, "the demo approver").toBeTruthy();
  const reason = uniqueReason("Accessibility pass");
  await api(page, "POST", `/clients/${clientId}/authorisation-requests`, {
    projectId: pool.projectId,
    reason,
    message: "Extra design time for the accessibility pass.",
    approverContactIds: [dana!.id],
    purchaseOrderReference: null,
    evidenceUrls: [],
    expiresAt: null,
    lines: [{ poolId: pool.id, requestedIncreaseMinor: 50_000, forecastMinor: null }],
    idempotencyKey: crypto.randomUUID(),
  });
  const requests = (await api<Dashboard>(page, "GET", `/clients/${clientId}/dashboard`)).authorisationRequests;
  const request = requests.find((r) => r.reason === reason);
  expect(request, "the request just made").toBeTruthy();
  const sent = await api<{ decisionLinks: { url: string }[] }>(page, "POST", `/clients/${clientId}/authorisation-requests/${request!.id}/send`, {
    idempotencyKey: crypto.randomUUID(),
  });
  const href = sent.decisionLinks[0].url;

  const customer = await customerPage(browser, baseURL);
  for (const theme of THEMES) {
    for (const size of SIZES) {
      const where = (what: string) => `${what} (${theme}, ${size.width} px)`;
      await customer.setViewportSize(size);
      await customer.emulateMedia({ colorScheme: theme });
      await openLink(customer, href);
      await expect(customer.locator("html")).toHaveAttribute("data-theme", theme);
      await card(customer).getByRole("checkbox", { name: DECLARATION }).check();
      await card(customer).getByRole("textbox", { name: "Reason or comments" }).fill("Looks right");
      await expectNoSeriousViolations(customer, where("the customer decision page"));
    }
  }

  await card(customer).getByRole("button", { name: "Decline" }).click();
  await expect(card(customer).getByText("Authorisation declined.")).toBeVisible();
  await expectNoSeriousViolations(customer, "the recorded decision (dark, 390 px)");
  await customer.reload();
  await expect(card(customer).getByRole("alert")).toBeVisible();
  await expectNoSeriousViolations(customer, "a used link (dark, 390 px)");
  await customer.context().close();
});

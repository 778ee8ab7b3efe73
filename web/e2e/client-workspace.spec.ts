import type { Page } from "@playwright/test";
import { expectNoSeriousViolations } from "./axe";
import { expect, test } from "./fixtures";

// The client workspace against the real Service and its demo data: an admin
// gives a new primary contact customer access on a project, takes it away and
// deletes the contact; a manager prices a phase as a fixed fee by milestones
// and finds its milestone among Acme's invoiceable sources, marks it achieved
// there and composes an invoice for it; a member reads the same page without
// any writing control or money; the page (with its commercial sections) and
// the contact form pass axe in both themes at both widths.

// The contact tests change Acme Inc.'s contacts: their own Service.
test.use({ serviceGroup: "client-workspace" });

async function api<T>(page: Page, method: string, path: string, data?: unknown): Promise<T> {
  const token = await page.evaluate(() => localStorage.getItem("ov_at"));
  const reply = await page.request.fetch(`/api${path}`, { method, headers: { Authorization: `Bearer ${token}` }, data });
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

interface StoredContact {
  id: string;
  firstName: string | null;
  lastName: string | null;
  projectGrants: { projectId: string; capabilities: string[] }[];
}

async function storedContact(page: Page, clientId: string, lastName: string): Promise<StoredContact | undefined> {
  const contacts = await api<StoredContact[]>(page, "GET", `/clients/${clientId}/contacts`);
  return contacts.find((c) => c.lastName === lastName);
}

test.describe("an admin", () => {
  test.use({ person: "admin" });

  test("adds a primary billing contact with approver access on Website redesign, removes the access, then deletes the contact", async ({ page }) => {
    const clientId = await acmeId(page);
    await page.goto(`/clients/${clientId}`);
    await expect(page.getByRole("heading", { name: /Acme Inc\./, level: 1 })).toBeVisible();
    await expect(page).toHaveTitle(/^Acme Inc\. · Client/);

    await page.getByRole("button", { name: "Add contact" }).click();
    const form = page.getByRole("dialog", { name: "New contact" });
    await expect(form.getByLabel("First name")).toBeFocused();
    await form.getByLabel("First name").fill("Priya");
    await form.getByLabel("Last name").fill("Shah");
    await form.getByLabel("Email").fill("priya.shah@acme.test");
    await form.getByRole("checkbox", { name: "Primary contact" }).check();
    await form.getByRole("group", { name: "Relationship roles" }).getByRole("checkbox", { name: "billing" }).check();
    const website = form.getByRole("group", { name: "Website redesign" });
    await website.getByRole("checkbox", { name: "authorisation approver" }).check();
    await expect(website.getByLabel("Effective from")).toHaveValue(new Date().toISOString().slice(0, 10));
    await form.getByRole("button", { name: "Save" }).click();
    await expect(form).toBeHidden();

    const contacts = page.getByRole("region", { name: "Contacts" });
    const row = contacts.getByRole("row", { name: /Priya Shah/ });
    await expect(row).toContainText("Primary");
    await expect(row).toContainText("billing");
    await expect(row).toContainText("Website redesign: authorisation approver");
    await expect(page.locator(".page-header__subtitle").getByRole("link", { name: "Priya Shah" })).toHaveAttribute("href", "mailto:priya.shah@acme.test");
    const created = await storedContact(page, clientId, "Shah");
    expect(created?.projectGrants.map((g) => g.capabilities)).toEqual([["authorisation_approver"]]);

    await row.getByRole("button", { name: "Edit Priya Shah" }).click();
    const edit = page.getByRole("dialog", { name: "Edit contact" });
    await edit.getByRole("group", { name: "Website redesign" }).getByRole("checkbox", { name: "authorisation approver" }).uncheck();
    await edit.getByRole("button", { name: "Save" }).click();
    await expect(edit).toBeHidden();
    await expect(row).not.toContainText("Website redesign: authorisation approver");
    expect((await storedContact(page, clientId, "Shah"))?.projectGrants).toEqual([]);

    await row.getByRole("button", { name: "Delete Priya Shah" }).click();
    const confirm = page.getByRole("alertdialog", { name: "Delete “Priya Shah”?" });
    await confirm.getByRole("button", { name: "Delete contact" }).click();
    await expect(contacts.getByRole("row", { name: /Priya Shah/ })).toHaveCount(0);
    expect(await storedContact(page, clientId, "Shah")).toBeUndefined();
  });
});

/** Prices the named phase of the project as a fixed fee invoiced by milestones, through the Service; answers the project's id. */
async function priceByMilestones(page: Page, clientId: string, projectName: string, phaseName: string, feeMinor: number): Promise<string> {
  const projects = await api<{ id: string; name: string }[]>(page, "GET", "/projects?status=all");
  const project = projects.find((p) => p.name === projectName);
  expect(project, `a project named ${projectName}`).toBeTruthy();
  const scopes = await api<{ id: string; name: string }[]>(page, "GET", `/projects/${project!.id}/commercial-scopes`);
  const scope = scopes.find((s) => s.name === phaseName);
  expect(scope, `a scope for ${phaseName}`).toBeTruthy();
  await api(page, "POST", `/clients/${clientId}/commercial-terms`, {
    scopeId: scope!.id,
    effectiveFrom: new Date().toISOString(),
    pricingModel: "fixed_fee",
    billBy: "none",
    invoiceBy: "milestones",
    currency: null,
    fixedFeeMinor: feeMinor,
    hourlyRateMinor: null,
    setupState: "active",
  });
  return project!.id;
}

test.describe("a manager", () => {
  test.use({ person: "manager" });

  test("finds a phase's fixed-fee milestone among Acme's invoiceable sources, marks it achieved there and composes an invoice for its project", async ({
    page,
  }) => {
    const clientId = await acmeId(page);
    const projectId = await priceByMilestones(page, clientId, "Website redesign", "Design", 100_000);
    await page.goto(`/clients/${clientId}`);
    await expect(page.getByRole("heading", { name: /Acme Inc\./, level: 1 })).toBeVisible();

    const sources = page.getByRole("region", { name: "Invoiceable sources", exact: true });
    await expect(sources).toContainText("Eligibility follows configured invoice-plan and source lineage.");
    // The default plan of a fee by milestones: one milestone of the whole fee.
    const milestone = sources.getByRole("row").filter({ hasText: "Design · Milestone 1" });
    await expect(milestone).toHaveCount(1);
    await expect(milestone).toContainText("Website redesign");
    await expect(milestone).toContainText("1,000.00");
    await expect(milestone).toContainText("Waiting for the milestone to be achieved");
    await milestone.getByRole("button", { name: "Mark milestone achieved" }).click();

    await expect(milestone.getByRole("button", { name: "Mark milestone achieved" })).toHaveCount(0);
    await expect(milestone.getByRole("cell").nth(3)).toHaveText(/^Invoiceable/);
    await expect(sources.getByRole("link", { name: "Compose invoice proposal" })).toHaveAttribute(
      "href",
      `/invoices?clientId=${encodeURIComponent(clientId)}&projectIds=${encodeURIComponent(projectId)}`,
    );

    // The project's plan agrees: the milestone is ready to invoice there too.
    await page.goto(`/projects/${projectId}?section=budget`);
    const plan = page.getByRole("region", { name: "Invoice plans" }).getByRole("article", { name: "Design" });
    await expect(plan.getByRole("listitem").first()).toContainText("Ready to invoice");
  });
});

test.describe("a member", () => {
  test.use({ person: "member" });

  test("reads Acme Inc. without Actions, Edit or Delete", async ({ page }) => {
    const clientId = await acmeId(page);
    await page.goto(`/clients/${clientId}`);
    await expect(page.getByRole("heading", { name: /Acme Inc\./, level: 1 })).toBeVisible();
    const contacts = page.getByRole("region", { name: "Contacts" });
    await expect(contacts.getByRole("table")).toBeVisible();
    await expect(page.getByRole("button", { name: /^Actions/ })).toHaveCount(0);
    await expect(page.getByRole("button", { name: "Add contact" })).toHaveCount(0);
    await expect(page.getByRole("button", { name: /^Edit/ })).toHaveCount(0);
    await expect(page.getByRole("button", { name: /^Delete/ })).toHaveCount(0);
    for (const name of ["Commercial scopes", "Financials", /^Invoiceable sources$|^Rated uninvoiced time$/]) {
      await expect(page.getByRole("region", { name })).toHaveCount(0);
    }
    await expect(page.getByRole("navigation", { name: "Client sections" }).getByRole("link")).toHaveText(["Overview", "Projects", "Contacts"]);
  });
});

const THEMES = ["light", "dark"] as const;
const SIZES = [
  { width: 1280, height: 800 },
  { width: 390, height: 844 },
] as const;

test.describe("accessibility", () => {
  test.use({ person: "admin" });

  test("the workspace and the contact form have no serious accessibility faults in both themes at both widths", async ({ page }) => {
    test.setTimeout(240_000);
    const clientId = await acmeId(page);
    for (const theme of THEMES) {
      for (const size of SIZES) {
        const where = (what: string) => `${what} (${theme}, ${size.width} px)`;
        await page.setViewportSize(size);
        await page.addInitScript((chosen) => localStorage.setItem("ov_theme", chosen), theme);
        await page.goto(`/clients/${clientId}`);
        await expect(page.locator("html")).toHaveAttribute("data-theme", theme);
        await expect(page.getByRole("heading", { name: /Acme Inc\./, level: 1 })).toBeVisible();
        await expect(page.getByRole("region", { name: "Contacts" }).getByRole("table")).toBeVisible();
        await expect(page.getByRole("region", { name: "Commercial scopes", exact: true })).toBeVisible();
        await expect(page.getByRole("region", { name: "Financials", exact: true })).toBeVisible();
        // Wide tables scroll inside their own box; the page itself never scrolls sideways.
        expect(await page.evaluate(() => document.documentElement.scrollWidth), where("the page width")).toBeLessThanOrEqual(size.width);
        await expectNoSeriousViolations(page, where("the workspace"));

        await page.getByRole("button", { name: /^Actions/ }).click();
        await expect(page.getByRole("menu", { name: "Actions" })).toBeVisible();
        await expectNoSeriousViolations(page, where("the Actions menu"));
        await page.keyboard.press("Escape");

        await page.getByRole("button", { name: "Add contact" }).click();
        const form = page.getByRole("dialog", { name: "New contact" });
        await form.getByRole("group", { name: "Website redesign" }).getByRole("checkbox", { name: "commercial viewer" }).check();
        await expect(form.getByLabel("Effective from")).toBeVisible();
        await expectNoSeriousViolations(page, where("the contact form"));
        await form.getByRole("button", { name: "Cancel" }).click();
        await expect(form).toBeHidden();
      }
    }
  });
});

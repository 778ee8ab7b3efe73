import type { Locator, Page } from "@playwright/test";
import { expectNoSeriousViolations } from "./axe";
import { expect, test } from "./fixtures";

// Invoice plans against the real Service: a phase of Website redesign priced
// as a 1,000.00 fixed fee by milestones, planned on the Budget & billing tab
// (thirds refused, the extra cent on one row saved), a milestone marked
// achieved; the card with its editor open passes axe in both themes at both
// widths.

// These tests price the demo project's phases: their own Service.
test.use({ serviceGroup: "invoice-plans", person: "manager" });

async function api(page: Page) {
  const token = await page.evaluate(() => localStorage.getItem("ov_at"));
  return { Authorization: `Bearer ${token}` };
}

/** Prices the named phase of the project as a fixed fee invoiced by milestones, through the Service. */
async function priceByMilestones(page: Page, projectName: string, phaseName: string, feeMinor: number): Promise<string> {
  const headers = await api(page);
  const projects = (await (await page.request.get("/api/projects?status=all", { headers })).json()) as { id: string; name: string; clientId?: string; client_id?: string }[];
  const project = projects.find((p) => p.name === projectName);
  expect(project, `a project named ${projectName}`).toBeTruthy();
  const clientId = project!.clientId ?? project!.client_id;
  const scopes = (await (await page.request.get(`/api/projects/${project!.id}/commercial-scopes`, { headers })).json()) as { id: string; name: string }[];
  const scope = scopes.find((s) => s.name === phaseName);
  expect(scope, `a scope for ${phaseName}`).toBeTruthy();
  const saved = await page.request.post(`/api/clients/${clientId}/commercial-terms`, {
    headers,
    data: {
      scopeId: scope!.id,
      effectiveFrom: new Date().toISOString(),
      pricingModel: "fixed_fee",
      billBy: "none",
      invoiceBy: "milestones",
      currency: null,
      fixedFeeMinor: feeMinor,
      hourlyRateMinor: null,
      setupState: "active",
    },
  });
  expect(saved.status(), await saved.text()).toBe(201);
  return project!.id;
}

function planOf(page: Page, scopeName: string): Locator {
  return page.getByRole("region", { name: "Invoice plans" }).getByRole("article", { name: scopeName });
}

test("a manager splits a 1,000.00 phase fee into milestones, thirds are refused, the extra cent saves, and a milestone becomes ready to invoice", async ({ page }) => {
  await page.goto("/day");
  const projectId = await priceByMilestones(page, "Website redesign", "Design", 100000);
  await page.goto(`/projects/${projectId}?section=budget`);
  const plan = planOf(page, "Design");
  await expect(plan).toContainText("Phase fixed fee · $1,000.00");
  await expect(plan).toContainText("1 milestone · $1,000.00 allocated");

  await plan.getByRole("button", { name: "Edit invoice plan" }).click();
  await plan.getByRole("button", { name: "Add milestone" }).click();
  await plan.getByRole("button", { name: "Add milestone" }).click();
  for (const [index, name] of ["Concepts", "Mock-ups", "Sign-off"].entries()) {
    await plan.getByLabel(`Milestone ${index + 1} name`, { exact: true }).fill(name);
    await plan.getByLabel(`Milestone ${index + 1} amount (USD)`, { exact: true }).fill("333.33");
  }
  await expect(plan.getByText("Remaining").locator("xpath=following-sibling::dd")).toContainText("$0.01");
  await plan.getByRole("button", { name: "Save invoice plan" }).click();
  await expect(plan.getByText("Milestone amounts must equal $1,000.00.")).toBeVisible();

  await plan.getByLabel("Milestone 1 amount (USD)", { exact: true }).fill("333.34");
  await plan.getByRole("button", { name: "Save invoice plan" }).click();
  await expect(plan).toContainText("3 milestones · $1,000.00 allocated");
  await expect(plan.getByRole("button", { name: "Save invoice plan" })).toHaveCount(0);

  await plan.getByRole("button", { name: "Mark Concepts achieved" }).click();
  const concepts = plan.getByRole("listitem").filter({ hasText: "Concepts" });
  await expect(concepts).toContainText("Ready to invoice");
  await page.reload();
  await expect(planOf(page, "Design").getByRole("listitem").filter({ hasText: "Concepts" })).toContainText("Ready to invoice");
});

test("the invoice plans card with its editor open has no serious accessibility faults in both themes at both widths", async ({ page }) => {
  test.setTimeout(300_000);
  await page.goto("/day");
  const projectId = await priceByMilestones(page, "Website redesign", "Build", 250000);
  for (const theme of ["light", "dark"] as const) {
    for (const size of [
      { width: 1280, height: 800 },
      { width: 390, height: 844 },
    ]) {
      await page.setViewportSize(size);
      await page.addInitScript((chosen) => localStorage.setItem("ov_theme", chosen), theme);
      await page.goto(`/projects/${projectId}?section=budget`);
      await expect(page.locator("html")).toHaveAttribute("data-theme", theme);
      const plan = planOf(page, "Build");
      await plan.getByRole("button", { name: "Edit invoice plan" }).click();
      await plan.getByRole("button", { name: "Add milestone" }).click();
      await expect(plan.getByLabel(/^Milestone \d+ name$/)).toHaveCount(2);
      await expectNoSeriousViolations(page, `the invoice plans card with its editor (${theme}, ${size.width} px)`);
    }
  }
});

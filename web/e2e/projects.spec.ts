import { randomUUID } from "node:crypto";
import type { Page } from "@playwright/test";
import { expectNoSeriousViolations } from "./axe";
import { expect, test } from "./fixtures";

// The projects list and the New project wizard against the real Service.
// The tests of a worker share its database: each makes and names its own
// projects and clients, and never changes the demo projects others log to.

const THEMES = ["light", "dark"] as const;
const SIZES = [
  { width: 1280, height: 800 },
  { width: 390, height: 844 },
] as const;

async function openProjects(page: Page) {
  await page.goto("/projects");
  await expect(page.getByRole("heading", { name: "Projects", level: 1 })).toBeVisible();
  await expect(page.getByText(/^Showing \d+ of \d+ projects$/)).toBeVisible();
}

/** Makes a project with no phases through the Service, with the page's own session. */
async function createProjectThroughService(page: Page, name: string, clientName: string): Promise<string> {
  return page.evaluate(
    async ([projectName, client]) => {
      const reply = await fetch("/api/projects/manual", {
        method: "POST",
        headers: { Authorization: `Bearer ${localStorage.getItem("ov_at") ?? ""}`, "Content-Type": "application/json" },
        credentials: "include",
        body: JSON.stringify({
          project: {
            client_id: null,
            name: projectName,
            type: "tm",
            bill_by: "tasks",
            hourly_rate_minor: null,
            fee_minor: null,
            budget_by: "none",
            budget_amount: null,
            budget_is_monthly: false,
            over_budget_pct: null,
          },
          client_name: client,
          phases: [],
        }),
      });
      if (!reply.ok) throw new Error(`create project: ${reply.status} ${await reply.text()}`);
      return ((await reply.json()) as { id: string }).id;
    },
    [name, clientName],
  );
}

test.describe("as a manager", () => {
  test.use({ person: "manager" });

  test("creates a project with a new client, a budgeted T&M phase and a fixed-fee phase, reordered by keyboard", async ({ page }) => {
    test.setTimeout(90_000);
    const run = randomUUID().slice(0, 8);
    const projectName = `Rebrand ${run}`;
    const clientName = `Northwind ${run}`;
    await openProjects(page);

    await page.getByRole("button", { name: "+ New project" }).first().click();
    const dialog = page.getByRole("dialog", { name: "New project" });
    await dialog.getByLabel("New client name").fill(clientName);
    await dialog.getByLabel("Project name").fill(projectName);
    await dialog.getByRole("button", { name: "Continue to phases" }).click();

    await dialog.getByRole("button", { name: "+ Add phase" }).click();
    const fixedFee = dialog.getByRole("region", { name: "Phase 1" });
    await fixedFee.getByLabel("Name").fill("Launch");
    await fixedFee.getByLabel("Pricing").selectOption({ label: "Fixed fee" });
    await fixedFee.getByLabel(/^Fixed fee \(/).fill("5,000");

    await dialog.getByRole("button", { name: "+ Add phase" }).click();
    const discovery = dialog.getByRole("region", { name: "Phase 2" });
    await discovery.getByLabel("Name").fill("Discovery");
    await discovery.getByLabel(/^Hourly rate \(/).fill("150");
    await discovery.getByLabel("Add internal budget to Discovery").check();
    await discovery.getByLabel("Budget (hours)").fill("40");

    // Discovery comes first in delivery: move it up with the keyboard.
    const handle = dialog.getByRole("button", { name: "Reorder Discovery" });
    await handle.focus();
    await page.keyboard.press("Space");
    await expect(page.getByText("Picked up Discovery. Position 2 of 2.")).toBeAttached();
    await page.keyboard.press("ArrowUp");
    await expect(page.getByText("Moved Discovery. Position 1 of 2.")).toBeAttached();
    await page.keyboard.press("Space");
    await expect(page.getByText("Dropped Discovery. Position 1 of 2.")).toBeAttached();
    await expect(dialog.getByRole("region", { name: "Phase 1" }).getByLabel("Name")).toHaveValue("Discovery");
    await expect(dialog.getByRole("region", { name: "Phase 2" }).getByLabel("Name")).toHaveValue("Launch");

    await dialog.getByRole("button", { name: "Review project" }).click();
    await expect(dialog.getByRole("heading", { name: "Review project" })).toBeVisible();
    await expect(dialog.getByText(`${clientName} (new)`)).toBeVisible();
    const reviewedDiscovery = dialog.getByRole("region", { name: "Phase 1: Discovery" });
    await expect(reviewedDiscovery.getByText(/^40 h · Effort hours · Alert at 80% · No reset · Effective /)).toBeVisible();
    await expect(dialog.getByRole("region", { name: "Phase 2: Launch" }).getByText("On completion")).toBeVisible();
    await dialog.getByRole("button", { name: "Create project" }).click();
    await expect(dialog).toBeHidden();

    await page.getByRole("searchbox", { name: "Search" }).fill(run);
    const row = page.getByRole("row").filter({ has: page.getByRole("link", { name: projectName }) });
    await expect(row).toBeVisible();
    await expect(row.getByRole("cell", { name: clientName })).toBeVisible();
    await expect(page.getByText(/^Showing 1 of \d+ projects$/)).toBeVisible();

    // The Service holds the phases in the order they were left in.
    const href = await row.getByRole("link", { name: projectName }).getAttribute("href");
    const phases = await page.evaluate(async (path) => {
      const reply = await fetch(`/api${path}/phases`, { headers: { Authorization: `Bearer ${localStorage.getItem("ov_at") ?? ""}` } });
      return ((await reply.json()) as { name: string; sortOrder: number }[]).sort((a, b) => a.sortOrder - b.sortOrder).map((p) => p.name);
    }, href ?? "");
    expect(phases).toEqual(["Discovery", "Launch"]);
  });

  test("archives a project from the list, finds it under Archived and unarchives it", async ({ page }) => {
    const run = randomUUID().slice(0, 8);
    const projectName = `Archive me ${run}`;
    await openProjects(page);
    await createProjectThroughService(page, projectName, `Archive client ${run}`);
    await page.reload();
    await page.getByRole("searchbox", { name: "Search" }).fill(run);
    await page.getByRole("button", { name: `Archive ${projectName}` }).click();
    const confirm = page.getByRole("alertdialog", { name: `Archive “${projectName}”?` });
    await confirm.getByRole("button", { name: "Archive" }).click();
    await expect(confirm).toBeHidden();
    await expect(page.getByText("No projects match your filters.")).toBeVisible();

    await page.getByRole("combobox", { name: "Status" }).selectOption({ label: "Archived" });
    const row = page.getByRole("row").filter({ has: page.getByRole("link", { name: projectName }) });
    await expect(row.getByText("Archived", { exact: true })).toBeVisible();
    await row.getByRole("button", { name: `Unarchive ${projectName}` }).click();
    await page.getByRole("alertdialog", { name: `Unarchive “${projectName}”?` }).getByRole("button", { name: "Unarchive" }).click();
    await expect(page.getByText("No projects match your filters.")).toBeVisible();

    await page.getByRole("combobox", { name: "Status" }).selectOption({ label: "Active" });
    await expect(page.getByRole("row").filter({ has: page.getByRole("link", { name: projectName }) }).getByText("Active", { exact: true })).toBeVisible();
  });

  test("the list and each wizard step have no serious accessibility faults in both themes at both widths", async ({ page }) => {
    test.setTimeout(400_000);
    for (const theme of THEMES) {
      for (const size of SIZES) {
        const on = (what: string) => `${what} (${theme}, ${size.width} px)`;
        await test.step(on("projects"), async () => {
          await page.setViewportSize(size);
          await page.addInitScript((chosen) => localStorage.setItem("ov_theme", chosen), theme);
          await openProjects(page);
          await expect(page.locator("html")).toHaveAttribute("data-theme", theme);
          await expectNoSeriousViolations(page, on("/projects"));

          await page.getByRole("button", { name: "+ New project" }).first().click();
          const dialog = page.getByRole("dialog", { name: "New project" });
          await expect(dialog.getByLabel("Project name")).toBeVisible();
          await expectNoSeriousViolations(page, on("the project step"));
          await dialog.getByLabel("New client name").fill("Axe client");
          await dialog.getByLabel("Project name").fill("Axe project");
          await dialog.getByRole("button", { name: "Continue to phases" }).click();
          await dialog.getByRole("button", { name: "+ Add phase" }).click();
          await dialog.getByRole("button", { name: "+ Add phase" }).click();
          await dialog.getByRole("region", { name: "Phase 1" }).getByLabel("Add internal budget to Phase 1").check();
          await expectNoSeriousViolations(page, on("the phases step"));
          await dialog.getByRole("region", { name: "Phase 1" }).getByLabel("Name").fill("One");
          await dialog.getByRole("region", { name: "Phase 1" }).getByLabel(/^Hourly rate \(/).fill("100");
          await dialog.getByRole("region", { name: "Phase 1" }).getByLabel("Budget (hours)").fill("10");
          await dialog.getByRole("region", { name: "Phase 2" }).getByLabel("Name").fill("Two");
          await dialog.getByRole("region", { name: "Phase 2" }).getByLabel(/^Hourly rate \(/).fill("100");
          await dialog.getByRole("button", { name: "Review project" }).click();
          await expect(dialog.getByRole("heading", { name: "Review project" })).toBeVisible();
          // The pointer rests on the primary button, as it does after a click: its hover colours count too.
          await dialog.getByRole("button", { name: "Create project" }).hover();
          await expectNoSeriousViolations(page, on("the review step"));
          await dialog.getByRole("button", { name: "Cancel" }).click();
          await expect(dialog).toBeHidden();
        });
      }
    }
  });
});

test.describe("as a member", () => {
  test.use({ person: "member" });

  test("sees the list without New project or archiving", async ({ page }) => {
    await openProjects(page);
    await expect(page.getByRole("link", { name: "Website redesign" }).first()).toBeVisible();
    await expect(page.getByRole("button", { name: "+ New project" })).toHaveCount(0);
    await expect(page.getByRole("link", { name: "New template" })).toHaveCount(0);
    await expect(page.getByRole("button", { name: /^Archive / })).toHaveCount(0);
  });
});

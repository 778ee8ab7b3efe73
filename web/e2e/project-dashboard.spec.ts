import type { Page } from "@playwright/test";
import { expectNoSeriousViolations } from "./axe";
import { expect, test } from "./fixtures";

// The project dashboard against the real Service: budgets and allocations set
// by a manager steer what a member logs and what the dashboard reports; a
// member sees the budget read-only and no allocation cards; and every tab
// passes axe in both themes at both widths.

// These tests add a project and change allocations: their own Service.
test.use({ serviceGroup: "project-dashboard" });

async function api<T>(page: Page, method: string, path: string, data?: unknown): Promise<T> {
  const token = await page.evaluate(() => localStorage.getItem("ov_at"));
  const reply = await page.request.fetch(`/api${path}`, { method, headers: { Authorization: `Bearer ${token}` }, data });
  expect(reply.ok(), `${method} ${path}: ${await reply.text()}`).toBe(true);
  return (await reply.json()) as T;
}

async function projectIdByName(page: Page, name: string): Promise<string> {
  const projects = await api<{ id: string; name: string }[]>(page, "GET", "/projects?status=all");
  const found = projects.find((p) => p.name === name);
  expect(found, `a project named ${name}`).toBeTruthy();
  return found!.id;
}

/** A project of its own with no time yet, so its budget starts empty. */
async function createEmptyProject(page: Page, name: string): Promise<string> {
  const created = await api<{ id: string }>(page, "POST", "/projects/manual", {
    project: {
      client_id: null,
      name,
      type: "tm",
      bill_by: "project",
      hourly_rate_minor: 10000,
      fee_minor: null,
      budget_by: "none",
      budget_amount: null,
      budget_is_monthly: false,
      over_budget_pct: null,
    },
    phases: [],
  });
  return created.id;
}

test.describe("a manager's budget and allocations", () => {
  test.use({ person: "manager" });

  test("a 10 h budget alerting at 80 %, Design and the member allocated: 8 h logged by the member reads 80 % in the warning tone and 20 % on their row", async ({ page, pageAs }) => {
    test.setTimeout(120_000);
    await page.goto("/day");
    const projectId = await createEmptyProject(page, `Budget trial ${Date.now()}`);

    await page.goto(`/projects/${projectId}?section=budget`);
    const budget = page.getByRole("region", { name: "Project budget", exact: true });
    await budget.getByLabel("Budget by").selectOption({ label: "Project hours" });
    await budget.getByLabel("Budget (hours)").fill("10");
    await budget.getByLabel("Over-budget alert (%)").fill("80");
    await budget.getByRole("button", { name: "Save budget" }).click();
    const status = page.getByRole("region", { name: "Budget status", exact: true });
    await expect(status.locator(".project-kpi").filter({ hasText: "Budget style" })).toContainText("Project hours");
    await expect(status.locator(".project-kpi").filter({ hasText: "Left" })).toContainText("10.0h");

    await page.getByRole("tab", { name: /activities/i }).click();
    const activities = page.getByRole("region", { name: "Activities", exact: true });
    await activities.getByRole("button", { name: "+ Add activity" }).click();
    const addActivity = activities.getByRole("form", { name: "Add activity" });
    await addActivity.getByLabel("Activity").selectOption({ label: "Design" });
    await addActivity.getByRole("button", { name: "Add activity" }).click();
    await expect(activities.getByRole("button", { name: "Edit Design" })).toBeVisible();

    await page.getByRole("tab", { name: "Team" }).click();
    const people = page.getByRole("region", { name: "People allocation", exact: true });
    await people.getByRole("button", { name: "+ Allocate person" }).click();
    const allocate = people.getByRole("form", { name: "Allocate person" });
    await allocate.getByLabel("Person").selectOption({ label: "Riley Member" });
    await allocate.getByLabel("Budget (hours)").fill("40");
    await allocate.getByRole("button", { name: "Add allocation" }).click();
    await expect(people.getByRole("button", { name: "Edit Riley Member" })).toBeVisible();
    await expect(people.getByText("40.0h")).toBeVisible();

    // The member logs 8 h from their own Team row.
    const member = await pageAs("member");
    await member.goto(`/projects/${projectId}?section=team`);
    const ownRow = member.getByRole("row", { name: /Riley Member/ });
    await ownRow.getByRole("link", { name: "Add time" }).click();
    await expect(member).toHaveURL(/\/day/);
    const form = member.getByRole("form", { name: "Add entry" });
    await form.getByLabel("Activity").selectOption({ label: "Design" });
    await form.getByLabel("Hours").fill("8");
    await form.getByRole("button", { name: "Enter time" }).click();
    await expect(form).toBeHidden();

    await page.goto(`/projects/${projectId}`);
    const used = page.locator(".project-kpi").filter({ hasText: "Budget used" });
    await expect(used).toContainText("80%");
    await expect(used).toHaveClass(/project-kpi--warning/);
    await page.getByRole("tab", { name: "Team" }).click();
    const memberRow = page.getByRole("region", { name: "Active members", exact: true }).getByRole("row", { name: /Riley Member/ });
    await expect(memberRow).toContainText("20%");
    await expect(memberRow.getByRole("progressbar", { name: "20% of budget used" })).toBeVisible();
  });
});

test.describe("a member", () => {
  test.use({ person: "member" });

  test("sees the project budget disabled with its reason and no allocation cards", async ({ page }) => {
    await page.goto("/day");
    const projectId = await projectIdByName(page, "Website redesign");
    await page.goto(`/projects/${projectId}?section=budget`);
    const save = page.getByRole("button", { name: "Save budget" });
    await expect(save).toBeDisabled();
    await expect(save).toHaveAttribute("title", "Only organisation administrators and managers can edit the project budget.");
    await page.getByRole("tab", { name: "Team" }).click();
    await expect(page.getByRole("region", { name: "Active members", exact: true })).toBeVisible();
    await expect(page.getByRole("region", { name: "People allocation", exact: true })).toHaveCount(0);
    await page.getByRole("tab", { name: /activities/i }).click();
    await expect(page.getByRole("region", { name: "Activity summary", exact: true })).toBeVisible();
    await expect(page.getByRole("region", { name: "Activities", exact: true })).toHaveCount(0);
  });
});

const THEMES = ["light", "dark"] as const;
const SIZES = [
  { width: 1280, height: 800 },
  { width: 390, height: 844 },
] as const;

test.describe("accessibility", () => {
  test.use({ person: "manager" });

  test("every dashboard tab has no serious accessibility faults in both themes at both widths", async ({ page }) => {
    test.setTimeout(400_000);
    await page.goto("/day");
    const projectId = await projectIdByName(page, "Website redesign");
    for (const theme of THEMES) {
      for (const size of SIZES) {
        await page.setViewportSize(size);
        await page.addInitScript((chosen) => localStorage.setItem("ov_theme", chosen), theme);
        await page.goto(`/projects/${projectId}`);
        await expect(page.locator("html")).toHaveAttribute("data-theme", theme);
        await expect(page.getByRole("heading", { name: /Website redesign/, level: 1 })).toBeVisible();
        const tabs = page.getByRole("tab");
        const labels = await tabs.allTextContents();
        expect(labels.length).toBeGreaterThanOrEqual(5);
        for (const label of labels) {
          await page.getByRole("tab", { name: label, exact: true }).click();
          await expect(page.getByRole("tab", { name: label, exact: true })).toHaveAttribute("aria-selected", "true");
          await expect(page.getByRole("status", { name: "Loading" })).toHaveCount(0);
          await expect(page.getByRole("status").filter({ hasText: "Loading…" })).toHaveCount(0);
          await expectNoSeriousViolations(page, `the ${label} tab (${theme}, ${size.width} px)`);
        }
      }
    }
  });
});

import { randomUUID } from "node:crypto";
import type { Page } from "@playwright/test";
import { expectNoSeriousViolations } from "./axe";
import { expect, test } from "./fixtures";

// The activities page against the real Service: suggestions while naming an
// activity, an entry type whose flags decide how time logged to its
// activities is classified, and accessibility in both themes and widths.
// These tests add activities and entry types every time form then offers,
// so the file has Services of its own.
test.use({ serviceGroup: "activities", person: "admin" });

async function api<T>(page: Page, method: string, path: string, data?: unknown): Promise<T> {
  const token = await page.evaluate(() => localStorage.getItem("ov_at"));
  const reply = await page.request.fetch(`/api${path}`, { method, headers: { Authorization: `Bearer ${token}` }, data });
  expect(reply.ok(), `${method} ${path}: ${await reply.text()}`).toBe(true);
  return (await reply.json()) as T;
}

async function idByName(page: Page, path: string, name: string): Promise<string> {
  const list = await api<{ id: string; name: string }[]>(page, "GET", path);
  const found = list.find((item) => item.name === name);
  expect(found, `${path} lists ${name}`).toBeTruthy();
  return found!.id;
}

async function openActivities(page: Page) {
  await page.goto("/settings/activities");
  await expect(page.getByRole("heading", { name: "Activities", level: 1 })).toBeVisible();
  await expect(page.getByRole("rowheader", { name: /^Design/ })).toBeVisible();
}

test("typing a misspelt name suggests the existing activity", async ({ page }) => {
  await openActivities(page);
  await page.getByRole("button", { name: "+ New activity" }).click();
  const form = page.getByRole("form", { name: "New activity" });
  await form.getByRole("textbox", { name: "Activity name" }).fill("Desing");
  await expect(form.getByRole("status")).toHaveText("Similar existing activities: Design");
  await form.getByRole("textbox", { name: "Activity name" }).fill("UX");
  await expect(form.getByRole("status")).toHaveText("");
});

test("an activity of a new non-billable entry type makes the time logged to it non-billable", async ({ page }) => {
  const run = randomUUID().slice(0, 8);
  const typeName = `Volunteer work ${run}`;
  const activityName = `Community day ${run}`;
  await openActivities(page);

  await page.getByRole("button", { name: "Manage entry types" }).click();
  const card = page.getByRole("region", { name: "Entry types" });
  const add = card.getByRole("form", { name: "Add entry type" });
  await add.getByRole("textbox", { name: "New entry type" }).fill(typeName);
  // A new type starts not billable, paid and productive.
  await expect(add.getByRole("checkbox", { name: "Billable" })).not.toBeChecked();
  await expect(add.getByRole("checkbox", { name: "Paid" })).toBeChecked();
  await add.getByRole("button", { name: "Add entry type" }).click();
  await expect(card.getByRole("textbox", { name: `Entry type name for ${typeName}` })).toBeVisible();

  await page.getByRole("button", { name: "+ New activity" }).click();
  const form = page.getByRole("form", { name: "New activity" });
  await form.getByRole("textbox", { name: "Activity name" }).fill(activityName);
  await form.getByRole("combobox", { name: "Entry type" }).selectOption({ label: typeName });
  await expect(form.getByText("Non-billable · Paid · Productive")).toBeVisible();
  await form.getByRole("button", { name: "Create activity" }).click();
  const row = page.getByRole("row", { name: new RegExp(`^${activityName}`) });
  await expect(row.getByRole("combobox", { name: `Entry type for ${activityName}` })).toHaveValue(await idByName(page, "/entry-types", typeName));
  await expect(row.getByText("Non-billable · Paid · Productive")).toBeVisible();

  // Phases and the rate are kept by the Service: they are there after a reload.
  await row.getByRole("button", { name: `Phases for ${activityName}` }).click();
  await row.getByRole("group", { name: `Phases for ${activityName}` }).getByRole("checkbox", { name: "Build" }).check();
  await expect(row.getByRole("button", { name: `Phases for ${activityName}` })).toHaveAccessibleDescription("Build");
  await row.getByRole("textbox", { name: `Default rate for ${activityName}` }).fill("95.5");
  await row.getByRole("button", { name: `Save rate for ${activityName}` }).click();
  await expect(row.getByRole("textbox", { name: `Default rate for ${activityName}` })).toHaveValue("95.50");
  await page.reload();
  await expect(row.getByRole("button", { name: `Phases for ${activityName}` })).toHaveAccessibleDescription("Build");
  await expect(row.getByRole("textbox", { name: `Default rate for ${activityName}` })).toHaveValue("95.50");

  // The same billable project: its usual activity bills, the new one does not.
  const projectId = await idByName(page, "/projects?status=all", "Website redesign");
  const buildId = await idByName(page, "/phases/catalog", "Build");
  const log = async (taskName: string, phaseId: string | null) =>
    api<{ billable: boolean; paid: boolean; productive: boolean }>(page, "POST", "/time-entries", {
      project_id: projectId,
      task_id: await idByName(page, "/tasks", taskName),
      phase_id: phaseId,
      spent_date: new Date().toISOString().slice(0, 10),
      hours_seconds: 1800,
    });
  expect(await log("Client meeting", null)).toMatchObject({ billable: true });
  expect(await log(activityName, buildId)).toMatchObject({ billable: false, paid: true, productive: true });
});

test("the activities page with its entry types card and form has no serious accessibility faults in both themes at both widths", async ({ page }) => {
  test.setTimeout(240_000);
  for (const theme of ["light", "dark"] as const) {
    for (const size of [
      { width: 1280, height: 800 },
      { width: 390, height: 844 },
    ]) {
      const on = (what: string) => `${what} (admin, ${theme}, ${size.width} px)`;
      await page.setViewportSize(size);
      await page.addInitScript((chosen) => localStorage.setItem("ov_theme", chosen), theme);
      await openActivities(page);
      await expect(page.locator("html")).toHaveAttribute("data-theme", theme);
      await page.getByRole("button", { name: "Manage entry types" }).click();
      await expect(page.getByRole("region", { name: "Entry types" })).toBeVisible();
      await page.getByRole("button", { name: "+ New activity" }).click();
      await page.getByRole("textbox", { name: "Activity name" }).fill("Desing");
      await page.getByRole("button", { name: "Phases for Design" }).click();
      await expect(page.getByRole("group", { name: "Phases for Design" })).toBeVisible();
      await expectNoSeriousViolations(page, on("Activities with the entry types card, the new-activity form and a phase picker open"));
    }
  }
});

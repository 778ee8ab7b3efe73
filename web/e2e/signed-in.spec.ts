import type { Page } from "@playwright/test";
import { signInAs } from "./devSignIn";
import { expect, test } from "./fixtures";

// This test signs out, which ends its session on the Service: it signs in on
// its own instead of borrowing the worker's shared signed-in state. The
// first demo person (the administrator) may change the feature settings.
async function signInAsDemoPerson(page: Page) {
  await signInAs(page, /^admin@/);
  await page.goto("/day");
}

async function setFeatures(page: Page, features: Record<string, boolean>) {
  const token = await page.evaluate(() => localStorage.getItem("ov_at"));
  const reply = await page.request.patch("/api/orgs/me/features", {
    headers: { Authorization: `Bearer ${token}` },
    data: { features },
  });
  expect(reply.ok(), await reply.text()).toBe(true);
}

test("the refresh cookie becomes a session at start-up, the real feature settings drive the gates, and sign-out ends it", async ({ page }) => {
  await signInAsDemoPerson(page);
  await expect(page.getByRole("heading", { name: "Today", exact: true })).toBeVisible();
  await expect(page).toHaveURL(/\/day$/);
  await expect(page).toHaveTitle("Day · Velmora Time");
  expect(await page.evaluate(() => localStorage.getItem("ov_user"))).toContain('"email"');

  // Invoices depend on clients: with clients off the route leads to /day.
  await setFeatures(page, { clients: false });
  try {
    await page.goto("/invoices");
    await expect(page).toHaveURL(/\/day$/);
    await expect(page.getByRole("heading", { name: "Today", exact: true })).toBeVisible();
    await page.goto("/settings/phases");
    await expect(page.getByRole("heading", { name: "Phases" })).toBeVisible();
    await expect(page).toHaveTitle("Phases · Velmora Time");
  } finally {
    await setFeatures(page, { clients: true });
  }
  await page.goto("/invoices");
  await expect(page.getByRole("heading", { name: "Invoices" })).toBeVisible();

  // Signing out ends the session and leads to sign-in.
  await page.getByRole("button", { name: "Sign out" }).first().click();
  await expect(page).toHaveURL(/\/login$/);
  await page.goto("/week");
  await expect(page).toHaveURL(/\/login\?from=%2Fweek$/);
});

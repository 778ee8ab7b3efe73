import { expect, test, type Page } from "@playwright/test";

// Signs in through the Service's development sign-in form as the first demo
// person, with the page's own cookie jar: the Service answers with a refresh
// cookie, which the client's start-up renewal turns into a session. (The
// form is posted from the test rather than clicked so that this suite
// checks the client, not the development page.)
async function signInAsDemoPerson(page: Page) {
  const start = await page.request.get("/api/auth/smartsheet/start?region=us");
  const html = await start.text();
  const attempt = /name="attempt" value="([^"]+)"/.exec(html)?.[1];
  const email = /name="email" value="([^"]+)"/.exec(html)?.[1];
  expect(attempt && email, "the development sign-in form lists a demo person").toBeTruthy();
  const callback = await page.request.post("/api/auth/smartsheet/callback", {
    form: { attempt: attempt!, email: email! },
    maxRedirects: 0,
  });
  expect(callback.status()).toBeGreaterThanOrEqual(300);
  expect(callback.status()).toBeLessThan(400);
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

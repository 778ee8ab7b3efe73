import { expect, test, type Page } from "@playwright/test";

// Signing in as a person does it in a browser: the sign-in page's button, the
// Service's development sign-in page, and back to the client.
async function signInThroughTheDevelopmentPage(page: Page, choose: (page: Page) => Promise<void>) {
  await page.goto("/login");
  await page.getByRole("link", { name: "Sign in with Smartsheet" }).click();
  await expect(page.getByRole("list", { name: "People" })).toBeVisible();
  await choose(page);
}

test("Chromium signs in on the development page, lands on /day, keeps the session over a reload and signs out", async ({ page }) => {
  await signInThroughTheDevelopmentPage(page, (p) =>
    p.getByRole("button", { name: /member@demo\.velmora\.test/ }).click(),
  );
  await expect(page).toHaveURL(/\/day$/);
  await expect(page.getByRole("button", { name: "Sign out" })).toBeVisible();
  expect(await page.evaluate(() => localStorage.getItem("ov_user"))).toContain("member@demo.velmora.test");

  // The session lives on in the refresh cookie, not only in this page.
  await page.evaluate(() => localStorage.clear());
  await page.reload();
  await expect(page).toHaveURL(/\/day$/);
  await expect(page.getByRole("button", { name: "Sign out" })).toBeVisible();
  expect(await page.evaluate(() => localStorage.getItem("ov_user"))).toContain("member@demo.velmora.test");

  await page.getByRole("button", { name: "Sign out" }).click();
  await expect(page).toHaveURL(/\/login$/);
  await expect(page.getByRole("heading", { name: "Welcome back" })).toBeVisible();
  // The cookie went with the session: a reload stays signed out.
  await page.reload();
  await expect(page.getByRole("heading", { name: "Welcome back" })).toBeVisible();
  await page.goto("/day");
  await expect(page).toHaveURL(/\/login\?from=%2Fday$/);
});

for (const { email, text } of [
  { email: "nobody@demo.velmora.test", text: "No account yet. Ask your organisation’s Velmora administrator for access." },
  { email: "someone@gmail.com", text: /^Only company email addresses can be used with Velmora Time\./ },
]) {
  test(`signing in as ${email} comes back to sign-in with its text`, async ({ page }) => {
    await signInThroughTheDevelopmentPage(page, async (p) => {
      await p.getByLabel("E-mail address").fill(email);
      await p.getByRole("button", { name: "Sign in with this e-mail" }).click();
    });
    await expect(page).toHaveURL(/\/login\?error=/);
    await expect(page.getByRole("alert")).toHaveText(text);
    await expect(page.getByRole("link", { name: "Sign in with Smartsheet" })).toBeVisible();
  });
}

test("the client and the development sign-in page run under the Service's own security policies without a violation", async ({ page }) => {
  const violations: string[] = [];
  page.on("console", (message) => {
    if (/Content Security Policy|Refused to/i.test(message.text())) violations.push(message.text());
  });
  const entry = await page.goto("/login");
  expect(entry?.headers()["content-security-policy"]).toContain("frame-ancestors 'none'");
  expect(entry?.headers()["x-content-type-options"]).toBe("nosniff");
  await signInThroughTheDevelopmentPage(page, (p) => p.getByRole("button", { name: /manager@demo\.velmora\.test/ }).click());
  await expect(page).toHaveURL(/\/day$/);
  await expect(page.getByRole("button", { name: "Sign out" })).toBeVisible();
  await page.goto("/week");
  await expect(page.getByRole("button", { name: "Sign out" })).toBeVisible();
  expect(violations).toEqual([]);
});

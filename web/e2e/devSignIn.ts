import { expect, type Page } from "@playwright/test";

/**
 * Signs the page's context in through the Service's development sign-in page
 * as the first demo person whose e-mail matches, leaving the refresh cookie;
 * the client's start-up renewal turns it into a session. (The form is posted
 * from the test rather than clicked so that a test checks the client, not the
 * development page.)
 */
export async function signInAs(page: Page, emailPattern: RegExp) {
  const start = await page.request.get("/api/auth/smartsheet/start?region=us");
  const html = await start.text();
  const attempt = /name="attempt" value="([^"]+)"/.exec(html)?.[1];
  const emails = [...html.matchAll(/name="email" value="([^"]+)"/g)].map((m) => m[1]!);
  const email = emails.find((e) => emailPattern.test(e));
  expect(attempt && email, "the development sign-in form lists the demo person").toBeTruthy();
  const callback = await page.request.post("/api/auth/smartsheet/callback", {
    form: { attempt: attempt!, email: email! },
    maxRedirects: 0,
  });
  expect(callback.status()).toBeGreaterThanOrEqual(300);
  expect(callback.status()).toBeLessThan(400);
}

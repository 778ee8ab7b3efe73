// My settings, the setup guide for a new workspace and the platform console,
// against the real Service. This file opens registration and changes an
// organisation's switches, so it runs on a Service of its own.
import { createHash, randomBytes, randomUUID } from "node:crypto";
import type { APIRequestContext, Page } from "@playwright/test";
import { expectNoSeriousViolations } from "./axe";
import { expect, test } from "./fixtures";

test.use({ serviceGroup: "admin-self" });

const WIDTHS = [1280, 390];
const THEMES = ["light", "dark"] as const;

/** Runs axe on what is on screen now in both themes at both widths, leaving the light theme at 1280 px. */
async function expectAccessibleEverywhere(page: Page, where: string) {
  for (const width of WIDTHS) {
    await page.setViewportSize({ width, height: 900 });
    for (const theme of THEMES) {
      await page.evaluate((t) => document.documentElement.setAttribute("data-theme", t), theme);
      await expectNoSeriousViolations(page, `${where}, ${theme}, ${width} px`);
    }
  }
  await page.evaluate(() => document.documentElement.setAttribute("data-theme", "light"));
  await page.setViewportSize({ width: 1280, height: 900 });
}

interface DesktopApp {
  refreshToken: string;
  installationId: string;
}

/**
 * Signs a desktop app in as the person the way the app does: the sign-in
 * page with a proof key, the code handed to the app's URL scheme, and the
 * code exchanged for tokens.
 */
async function signInDesktopApp(request: APIRequestContext, baseURL: string, email: string, deviceName: string): Promise<DesktopApp> {
  const verifier = randomBytes(32).toString("base64url");
  const challenge = createHash("sha256").update(verifier).digest("base64url");
  const start = await request.get(`/api/auth/smartsheet/start?region=us&client=desktop&app_challenge=${challenge}`);
  const attempt = /name="attempt" value="([^"]+)"/.exec(await start.text())?.[1];
  expect(attempt, "the sign-in page started an attempt").toBeTruthy();
  const callback = await request.post("/api/auth/smartsheet/callback", {
    form: { attempt: attempt!, email },
    headers: { Origin: baseURL },
    maxRedirects: 0,
  });
  const location = callback.headers()["location"] ?? "";
  const code = new URL(location).searchParams.get("code");
  expect(code, `the app was handed a code (${location})`).toBeTruthy();
  const installationId = randomUUID();
  const exchange = await request.post("/api/auth/native/exchange", {
    data: { code, code_verifier: verifier, installation_id: installationId, device_name: deviceName },
  });
  expect(exchange.ok(), await exchange.text()).toBe(true);
  return { refreshToken: ((await exchange.json()) as { refresh_token: string }).refresh_token, installationId };
}

function renew(request: APIRequestContext, app: DesktopApp) {
  return request.post("/api/auth/native/refresh", { data: { refresh_token: app.refreshToken, installation_id: app.installationId } });
}

test.describe("my settings", () => {
  test.use({ person: "member" });

  test("a member picks dark and large clocks, signs out one desktop app, whose renewal then fails, and stays signed in", async ({ page, request, baseURL }) => {
    const laptop = await signInDesktopApp(request, baseURL!, "member@demo.velmora.test", "Studio laptop");
    const spare = await signInDesktopApp(request, baseURL!, "member@demo.velmora.test", "Spare desktop");

    await page.goto("/my-settings");
    await expect(page.getByRole("heading", { name: "My settings", level: 1 })).toBeVisible();
    await page.getByRole("combobox", { name: "Colour theme" }).selectOption("Dark");
    await expect(page.locator("html")).toHaveAttribute("data-theme", "dark");
    await page.getByRole("button", { name: "Large" }).click();
    await expect(page.getByText("Saved", { exact: true })).toBeVisible();

    const apps = page.getByRole("list", { name: "Signed-in apps" });
    await expect(apps.getByRole("listitem")).toHaveCount(2);
    await expect(apps.getByText("Desktop app · Last active", { exact: false }).first()).toBeVisible();
    await expectAccessibleEverywhere(page, "My settings");

    await page.getByRole("button", { name: "Sign out Studio laptop" }).click();
    await expect(apps.getByText("Studio laptop")).toHaveCount(0);
    await expect(apps.getByText("Spare desktop")).toBeVisible();
    expect((await renew(request, laptop)).status()).toBe(401);
    expect((await renew(request, spare)).ok()).toBe(true);

    // This browser is still signed in, and the choices were kept.
    await page.reload();
    await expect(page.getByRole("heading", { name: "My settings", level: 1 })).toBeVisible();
    await expect(page.locator("html")).toHaveAttribute("data-theme", "dark");
    await expect(page.getByRole("button", { name: "Large" })).toHaveAttribute("aria-pressed", "true");
    await expect(page.getByRole("list", { name: "Signed-in apps" }).getByRole("listitem")).toHaveCount(1);
  });
});

test.describe("platform console", () => {
  test("a manager is turned away", async ({ pageAs }) => {
    const page = await pageAs("manager");
    await page.goto("/platform-admin");
    await expect(page.getByText("Access restricted")).toBeVisible();
    await expect(page.getByText("This area is limited to platform administrators.")).toBeVisible();
    await expectAccessibleEverywhere(page, "the console refused to a manager");
  });
});

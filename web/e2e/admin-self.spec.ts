// My settings, the setup guide for a new workspace and the platform console,
// against the real Service. This file opens registration and changes an
// organisation's switches, so it runs on a Service of its own.
import { createHash, randomBytes, randomUUID } from "node:crypto";
import type { APIRequestContext, Page } from "@playwright/test";
import { expectNoSeriousViolations } from "./axe";
import { expect, test } from "./fixtures";

test.use({ serviceGroup: "admin-self" });
// Each test walks several screens and checks each with axe in two themes at
// two widths; on a shared machine that takes longer than the default allows.
test.describe.configure({ timeout: 180_000 });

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

/** Signs a person in through the development page by typing their e-mail, as someone new would. */
async function signInWithTypedEmail(page: Page, email: string) {
  await page.goto("/login");
  await page.getByRole("link", { name: "Sign in with Smartsheet" }).click();
  await page.getByLabel("E-mail address").fill(email);
  await page.getByRole("button", { name: "Sign in with this e-mail" }).click();
}

async function openRuntimeSettings(page: Page) {
  await page.goto("/platform-admin");
  await expect(page.getByRole("heading", { name: "Platform admin", level: 1 })).toBeVisible();
  await page.getByText("Advanced runtime configuration").click();
  await expect(page.getByRole("region", { name: "Application SSM parameters" })).toBeVisible();
}

async function setRegistration(page: Page, availability: "Open" | "Closed") {
  await openRuntimeSettings(page);
  await page.getByRole("combobox", { name: "Availability" }).selectOption(availability);
  await page.getByRole("button", { name: "Save registration setting" }).click();
  await expect(page.getByRole("textbox", { name: "Value for /orvane/auth/self-serve-signup-enabled" })).toHaveValue(
    availability === "Open" ? "true" : "false",
  );
}

const PROJECTS_CSV = "client_name,project_name,project_code,project_type,bill_by,hourly_rate\r\nNorthwind,Website refresh,NW-1,tm,project,150.50\r\nNorthwind,Support,,fixed,none,\r\n";
const USERS_CSV = "name,email,role,timezone,Weekly-Capacity Hours,access_all_projects\r\nRiley Lead,riley@newco-e2e.test,manager,Australia/Adelaide,37.5,\r\n";

test.describe("registration and the setup guide", () => {
  test.use({ person: "admin" });

  test("with registration open a new company e-mail gets its own workspace, set up from both templates; another skips setup", async ({ page, browser, baseURL }) => {
    await setRegistration(page, "Open");
    const context = await browser.newContext({ baseURL, storageState: { cookies: [], origins: [] } });
    try {
      const founder = await context.newPage();
      await signInWithTypedEmail(founder, "founder@newco-e2e.test");
      await expect(founder).toHaveURL(/\/onboarding$/);
      const name = founder.getByRole("textbox", { name: "Organisation name" });
      await expect(name).toBeVisible();
      await expectAccessibleEverywhere(founder, "setup guide, workspace step");
      await name.fill("Newco Studio");
      await founder.getByRole("button", { name: "Save and continue" }).click();

      await expect(founder.getByRole("heading", { name: "Make time tracking feel familiar" })).toBeFocused();
      await founder.getByRole("combobox", { name: "Timezone" }).fill("Australia/Adelaide");
      await founder.getByRole("spinbutton", { name: "Default weekly capacity" }).fill("37.5");
      await founder.getByRole("radio", { name: /Start & end times/ }).check();
      await founder.getByRole("button", { name: "Save and continue" }).click();

      await expect(founder.getByRole("heading", { name: "How would you like to get started?" })).toBeFocused();
      await founder.getByRole("radio", { name: "Use our CSV templates" }).check();
      await expectAccessibleEverywhere(founder, "setup guide, data step");
      const download = founder.waitForEvent("download");
      await founder.getByRole("button", { name: "Users template" }).click();
      expect((await download).suggestedFilename()).toBe("velmora-users-template.csv");
      await founder.getByLabel("Upload projects CSV").setInputFiles({ name: "projects.csv", mimeType: "text/csv", buffer: Buffer.from(PROJECTS_CSV) });
      await founder.getByLabel("Upload users CSV").setInputFiles({ name: "users.csv", mimeType: "text/csv", buffer: Buffer.from(USERS_CSV) });
      await expect(founder.getByText("2 valid project rows")).toBeVisible();
      await expect(founder.getByText("1 valid user rows")).toBeVisible();
      await founder.getByRole("button", { name: "Import and finish" }).click();

      await expect(founder.getByText("We added 3 records to Newco Studio.")).toBeVisible();
      await expectAccessibleEverywhere(founder, "setup guide, import result");
      await founder.getByRole("button", { name: "Start tracking time" }).click();
      await expect(founder).toHaveURL(/\/day$/);
      await expect(founder.getByRole("heading", { name: "Today", level: 1 })).toBeVisible();
      // Setup is finished on the Service: a fresh load is not sent back to the guide.
      await founder.reload();
      await expect(founder.getByRole("heading", { name: "Today", level: 1 })).toBeVisible();
      await expect(founder).toHaveURL(/\/day$/);
      await founder.goto("/onboarding");
      await expect(founder.getByRole("heading", { name: "Your workspace is ready" })).toBeVisible();
    } finally {
      await context.close();
    }

    const other = await browser.newContext({ baseURL, storageState: { cookies: [], origins: [] } });
    try {
      const skipper = await other.newPage();
      await signInWithTypedEmail(skipper, "owner@otherco-e2e.test");
      await expect(skipper).toHaveURL(/\/onboarding$/);
      await skipper.getByRole("button", { name: "Skip setup for now" }).click();
      await expect(skipper).toHaveURL(/\/day$/);
      await skipper.reload();
      await expect(skipper.getByRole("heading", { name: "Today", level: 1 })).toBeVisible();
      await expect(skipper).toHaveURL(/\/day$/);
    } finally {
      await other.close();
    }

    // Closed again, a new company e-mail is turned away.
    await setRegistration(page, "Closed");
    const late = await browser.newContext({ baseURL, storageState: { cookies: [], origins: [] } });
    try {
      const latecomer = await late.newPage();
      await signInWithTypedEmail(latecomer, "someone@lateco-e2e.test");
      await expect(latecomer.getByText("No account yet. Ask your organisation’s Velmora administrator for access.")).toBeVisible();
    } finally {
      await late.close();
    }
  });
});

test.describe("platform console", () => {
  test.use({ person: "admin" });

  test("the platform admin switches clients off for an organisation, sees secure values masked, and adds and removes an admin", async ({ page }) => {
    await openRuntimeSettings(page);
    const masked = await page
      .getByRole("region", { name: "Application SSM parameters" })
      .getByRole("textbox")
      .evaluateAll((inputs) => (inputs as HTMLInputElement[]).filter((i) => i.disabled && i.value === "••••••••").length);
    expect(masked, "a secure parameter is shown masked and read-only").toBeGreaterThan(0);
    await expectAccessibleEverywhere(page, "platform console");

    await page.getByRole("button", { name: "Manage Demo Workspace" }).click();
    const org = page.getByRole("region", { name: "Demo Workspace" });
    const clients = org.getByRole("checkbox", { name: "Client management for Demo Workspace" });
    await expect(clients).toBeChecked();
    // The box follows the Service's answer, not the click: click, then wait for it.
    await clients.click();
    try {
      await expect(org.getByRole("row", { name: /Invoice creation/ })).toContainText("Requires clients");
      await expect(clients).not.toBeChecked();
    } finally {
      if (!(await clients.isChecked())) await clients.click();
      await expect(clients).toBeChecked();
      await expect(org.getByRole("row", { name: /Invoice creation/ })).toContainText("Enabled");
    }

    const admins = page.getByRole("list", { name: "Platform admins" });
    await page.getByRole("textbox", { name: "Add admin by email" }).fill("manager@demo.velmora.test");
    await page.getByRole("button", { name: "Add", exact: true }).click();
    await expect(admins.getByText("manager@demo.velmora.test")).toBeVisible();
    await page.getByRole("button", { name: "Remove platform admin manager@demo.velmora.test" }).click();
    const dialog = page.getByRole("alertdialog", { name: "Remove platform administrator?" });
    await expectNoSeriousViolations(page, "remove platform admin dialog");
    await dialog.getByRole("button", { name: "Remove access" }).click();
    await expect(admins.getByText("manager@demo.velmora.test")).toHaveCount(0);
    await expect(admins.getByText("admin@demo.velmora.test")).toBeVisible();
  });

  test("a manager is turned away", async ({ pageAs }) => {
    const page = await pageAs("manager");
    await page.goto("/platform-admin");
    await expect(page.getByText("Access restricted")).toBeVisible();
    await expect(page.getByText("This area is limited to platform administrators.")).toBeVisible();
    await expectAccessibleEverywhere(page, "the console refused to a manager");
  });
});

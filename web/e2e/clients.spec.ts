import { randomUUID } from "node:crypto";
import type { Page } from "@playwright/test";
import { expectNoSeriousViolations } from "./axe";
import { expect, test } from "./fixtures";

// The client portfolio and the New client dialog against the real Service
// and its demo workspace. Tests of a worker share its database: each names
// its own clients and leaves the demo ones as they were.

const THEMES = ["light", "dark"] as const;
const SIZES = [
  { width: 1280, height: 800 },
  { width: 390, height: 844 },
] as const;

async function openPortfolio(page: Page) {
  await page.goto("/clients");
  await expect(page.getByRole("heading", { name: "Clients", level: 1 })).toBeVisible();
  await expect(page.getByRole("link", { name: "Acme Inc." })).toBeVisible();
}

async function setFeatures(page: Page, features: Record<string, boolean>) {
  const token = await page.evaluate(() => localStorage.getItem("ov_at"));
  const reply = await page.request.patch("/api/orgs/me/features", {
    headers: { Authorization: `Bearer ${token}` },
    data: { features },
  });
  expect(reply.ok(), await reply.text()).toBe(true);
}

test.describe("as an admin", () => {
  test.use({ person: "admin" });

  test("creates a client from the dialog and finds it by search", async ({ page }) => {
    const name = `Northwind Traders ${randomUUID().slice(0, 8)}`;
    await openPortfolio(page);
    await expect(page).toHaveTitle("Clients · Velmora Time");

    await page.getByRole("button", { name: "+ New client" }).click();
    const dialog = page.getByRole("dialog", { name: "New client" });
    await expect(dialog.getByLabel("Client name")).toBeFocused();
    // Nothing typed: refused in the dialog, nothing sent.
    await dialog.getByRole("button", { name: "Create client" }).click();
    await expect(dialog.getByRole("alert")).toHaveText("Client name required");

    await dialog.getByLabel("Client name").fill(name);
    await dialog.getByRole("button", { name: "Create client" }).click();
    await expect(dialog).toBeHidden();

    const search = page.getByRole("searchbox", { name: "Search clients" });
    await search.fill(name.toUpperCase());
    const table = page.getByRole("region", { name: "Client portfolio" });
    await expect(table.getByRole("row")).toHaveCount(2);
    await table.getByRole("link", { name }).click();
    await expect(page).toHaveURL(/\/clients\/[^/]+$/);

    // A new visit starts from the defaults: the search is not kept.
    await page.goto("/clients");
    await expect(page.getByRole("searchbox", { name: "Search clients" })).toHaveValue("");
    await expect(page.getByRole("link", { name })).toBeVisible();
    await page.getByLabel("Client status").selectOption({ label: "Inactive clients" });
    await page.getByRole("searchbox", { name: "Search clients" }).fill(name);
    await expect(page.getByText("No clients match these filters.")).toBeVisible();
  });

  test("with clients off, /clients leads to the Day view", async ({ page }) => {
    await openPortfolio(page);
    await setFeatures(page, { clients: false });
    try {
      await page.goto("/clients");
      await expect(page).toHaveURL(/\/day$/);
      await expect(page.getByRole("heading", { name: "Today", exact: true })).toBeVisible();
    } finally {
      await setFeatures(page, { clients: true });
    }
    await openPortfolio(page);
  });

  test("the portfolio and the New client dialog have no serious accessibility faults in both themes at both widths", async ({ page }) => {
    test.setTimeout(240_000);
    for (const theme of THEMES) {
      for (const size of SIZES) {
        const on = (what: string) => `${what} (${theme}, ${size.width} px)`;
        await test.step(on("portfolio"), async () => {
          await page.setViewportSize(size);
          await page.addInitScript((chosen) => localStorage.setItem("ov_theme", chosen), theme);
          await openPortfolio(page);
          await expect(page.locator("html")).toHaveAttribute("data-theme", theme);
          await expectNoSeriousViolations(page, on("/clients"));

          await page.getByRole("button", { name: "+ New client" }).click();
          const dialog = page.getByRole("dialog", { name: "New client" });
          await dialog.getByRole("button", { name: "Create client" }).click();
          await expect(dialog.getByRole("alert")).toHaveText("Client name required");
          await expectNoSeriousViolations(page, on("the New client dialog"));
          await page.keyboard.press("Escape");
          await expect(dialog).toBeHidden();
        });
      }
    }
  });
});

test.describe("as a member", () => {
  test.use({ person: "member" });

  test("sees the portfolio without New client", async ({ page }) => {
    await openPortfolio(page);
    await expect(page.getByRole("region", { name: "Client portfolio" }).getByRole("columnheader")).toHaveText([
      "Client",
      "Active projects",
      "Authorisation attention",
      "Invoiceable / rated uninvoiced",
      "Sent, unpaid invoices",
      "Last commercial activity",
    ]);
    await expect(page.getByRole("button", { name: "+ New client" })).toHaveCount(0);

    // The Service's search words carry every contact, not only the primary one.
    await page.getByRole("searchbox", { name: "Search clients" }).fill("sam.okafor@");
    const rows = page.getByRole("region", { name: "Client portfolio" }).getByRole("row");
    await expect(rows).toHaveCount(2);
    await expect(rows.nth(1).getByRole("link", { name: "Acme Inc." })).toBeVisible();
    await expect(rows.nth(1).getByRole("link", { name: /^Email / })).toHaveAttribute("href", /^mailto:/);
  });
});

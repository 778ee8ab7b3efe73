import type { Locator, Page } from "@playwright/test";
import { expectNoSeriousViolations } from "./axe";
import { expect, test } from "./fixtures";

// Customer authorisation requests against the real Service and its demo
// data: a manager asks Acme for 2,500.00 more on Website redesign, previews
// the customer's view, saves the draft and creates the decision links, which
// show Dana Whitfield's link once; the request form and its preview pass axe
// in both themes at both widths, the section with its links banner in one.

// These tests add requests to Acme Inc.: their own Service.
test.use({ serviceGroup: "authorisation-requests", person: "manager" });

const THEMES = ["light", "dark"] as const;
const SIZES = [
  { width: 1280, height: 800 },
  { width: 390, height: 844 },
];

async function acmeId(page: Page): Promise<string> {
  await page.goto("/day");
  const token = await page.evaluate(() => localStorage.getItem("ov_at"));
  const reply = await page.request.get("/api/clients", { headers: { Authorization: `Bearer ${token}` } });
  expect(reply.ok(), await reply.text()).toBe(true);
  const acme = ((await reply.json()) as { id: string; name: string }[]).find((c) => c.name === "Acme Inc.");
  expect(acme, "the demo client Acme Inc.").toBeTruthy();
  return acme!.id;
}

/** Opens the form from the header's Actions menu and fills a request for Website redesign. */
async function fillRequest(page: Page, amount: string): Promise<Locator> {
  await page.getByRole("button", { name: /^Actions/ }).click();
  await page.getByRole("menuitem", { name: "Request additional authorisation" }).click();
  const form = page.getByRole("dialog", { name: "Request additional authorisation" });
  await form.getByLabel("Project").selectOption({ label: "Website redesign" });
  await form.getByRole("group", { name: "Authorisation increases" }).getByRole("checkbox").first().check();
  await form.getByLabel(/^Increase \(/).fill(amount);
  await form.getByLabel("Reason").fill("Extra landing pages requested in the March workshop");
  await form.getByRole("group", { name: "Customer approvers" }).getByRole("checkbox", { name: /Dana Whitfield/ }).check();
  return form;
}

test("a manager requests 2,500.00 more for Website redesign, previews it, saves the draft and creates Dana Whitfield's link", async ({ page }) => {
  const clientId = await acmeId(page);
  await page.goto(`/clients/${clientId}`);
  await expect(page.getByRole("heading", { name: /Acme Inc\./, level: 1 })).toBeVisible();

  const form = await fillRequest(page, "2500.00");
  await form.getByRole("button", { name: "Preview customer view" }).click();
  await expect(form.getByText("Customer preview")).toBeVisible();
  await expect(form.getByRole("heading", { name: "Acme Inc. · Authorisation increase" })).toBeFocused();
  await expect(form.getByRole("listitem").first()).toContainText("2,500.00");
  await form.getByRole("button", { name: "Save draft" }).click();
  await expect(form).toBeHidden();

  const requests = page.getByRole("region", { name: "Customer authorisation requests" });
  const row = requests.getByRole("row").filter({ hasText: "Extra landing pages" });
  await expect(row).toContainText("draft");
  await expect(row).toContainText("Dana Whitfield");
  await row.getByRole("button", { name: "Create customer decision link" }).click();
  const confirm = page.getByRole("alertdialog", { name: "Create customer decision links?" });
  await confirm.getByRole("button", { name: "Create secure links" }).click();
  await expect(confirm).toBeHidden();

  const banner = requests.getByRole("status").filter({ hasText: "Secure customer links (shown once)" });
  const link = banner.getByRole("link", { name: /Dana Whitfield/ });
  await expect(link).toHaveAttribute("href", /\/customer-authorisations\/[^/]+$/);
  await expect(link).toHaveAttribute("target", "_blank");
  await expect(link).toHaveAttribute("rel", "noopener noreferrer");
  await expect(row).toContainText("sent");
  await expectNoSeriousViolations(page, "the requests section with its links banner (light, 1280 px)");

  // Shown once: a fresh visit has the request, not its links.
  await page.reload();
  await expect(requests.getByRole("row").filter({ hasText: "Extra landing pages" })).toContainText("sent");
  await expect(page.getByText("Secure customer links (shown once)")).toHaveCount(0);
});

test("the request form and its customer preview have no serious accessibility faults in both themes at both widths", async ({ page }) => {
  test.setTimeout(300_000);
  const clientId = await acmeId(page);
  for (const theme of THEMES) {
    for (const size of SIZES) {
      const where = (what: string) => `${what} (${theme}, ${size.width} px)`;
      await page.setViewportSize(size);
      await page.addInitScript((chosen) => localStorage.setItem("ov_theme", chosen), theme);
      await page.goto(`/clients/${clientId}`);
      await expect(page.locator("html")).toHaveAttribute("data-theme", theme);
      await expect(page.getByRole("region", { name: "Customer authorisation requests" })).toBeVisible();
      const form = await fillRequest(page, "1250.50");
      await form.getByRole("button", { name: "Save draft" }).focus();
      await expectNoSeriousViolations(page, where("the request form"));
      await form.getByRole("button", { name: "Preview customer view" }).click();
      await expect(form.getByText("Customer preview")).toBeVisible();
      await expectNoSeriousViolations(page, where("the customer preview"));
      await form.getByRole("button", { name: "Cancel" }).click();
      await expect(form).toBeHidden();
    }
  }
});

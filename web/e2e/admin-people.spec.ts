import { randomUUID } from "node:crypto";
import type { Page } from "@playwright/test";
import { expectNoSeriousViolations } from "./axe";
import { expect, test } from "./fixtures";

// People and organisation settings against the real Service. These tests
// change the organisation itself (currencies, switches, defaults), so the
// file has Services of its own; within one, each test finds its own rows by
// a name made for the run.
test.use({ serviceGroup: "admin-people" });

// A real 1 × 1 PNG: the Service checks the logo's content, not its name.
const PNG_1X1 = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==", "base64");

function utcDate(offsetDays = 0): string {
  return new Date(Date.now() + offsetDays * 86_400_000).toISOString().slice(0, 10);
}

async function openPeople(page: Page) {
  await page.goto("/people");
  await expect(page.getByRole("heading", { name: "People", level: 1 })).toBeVisible();
  await expect(page.getByText(/^\d+ results?$/)).toBeVisible();
}

test.describe("as an administrator", () => {
  test.use({ person: "admin" });

  test("an admin adds a manager, schedules and removes a cost change, sets daily targets, deactivates and reactivates", async ({ page }) => {
    test.setTimeout(120_000);
    const run = randomUUID().slice(0, 8);
    const name = `Mia Park ${run}`;
    await openPeople(page);
    await page.getByLabel("Status").selectOption({ label: "All statuses" });

    await page.getByRole("button", { name: "+ Add person" }).click();
    const add = page.getByRole("dialog", { name: "Add a person" });
    await add.getByLabel("Name").fill(name);
    await add.getByLabel("Email").fill(`mia.${run}@park.example`);
    await add.getByLabel("Role").selectOption("manager");
    await add.getByLabel("Capacity (hrs/wk)").fill("37.5");
    await add.getByLabel(/^Bill rate/).fill("150.50");
    await add.getByLabel(/^Cost rate/).fill("80");
    await add.getByRole("button", { name: "Add person" }).click();
    await expect(add).toBeHidden();
    const row = page.getByRole("row", { name: new RegExp(name) });
    await expect(row.getByText("Manager")).toBeVisible();
    await expect(row.getByText(/150\.50/)).toBeVisible();
    await expect(row.getByText(/80\.00/)).toBeVisible();

    await row.getByRole("button", { name: `Edit ${name}` }).click();
    const edit = page.getByRole("dialog", { name: `Edit person — ${name}` });
    const original = edit.getByRole("row", { name: /Original rate/ });
    await expect(original.getByText(/80\.00/)).toBeVisible();
    await expect(original.getByText("Locked")).toBeVisible();

    // A change from today is refused; one from tomorrow is scheduled and can be taken back.
    await edit.getByLabel("Schedule change — effective from").fill(utcDate());
    await edit.getByLabel(/^New cost rate/).fill("95");
    await edit.getByRole("button", { name: "+ Schedule change" }).click();
    await expect(edit.getByText("Effective date must be after today")).toBeVisible();
    await edit.getByLabel("Schedule change — effective from").fill(utcDate(1));
    await edit.getByRole("button", { name: "+ Schedule change" }).click();
    const remove = edit.getByRole("button", { name: /^Remove cost rate/ });
    await expect(remove).toBeVisible();
    await remove.click();
    const confirm = page.getByRole("alertdialog", { name: /^Remove cost rate scheduled for / });
    await confirm.getByRole("button", { name: "Remove scheduled rate" }).click();
    await expect(remove).toBeHidden();
    await expect(edit.getByRole("row", { name: /95\.00/ })).toBeHidden();

    // Monday's hours suggest 80 % billable; copied to the weekdays and saved with the person.
    await edit.getByLabel("Effective from", { exact: true }).fill(utcDate());
    await edit.getByLabel("Mon total hours").fill("7.5");
    await expect(edit.getByLabel("Mon billable hours")).toHaveValue("6");
    await edit.getByRole("button", { name: "Copy Mon → Tue–Fri" }).click();
    await expect(edit.getByLabel("Fri total hours")).toHaveValue("7.5");
    await expect(edit.getByText(/^Unsaved schedule — saved with Save/)).toBeVisible();
    await edit.getByRole("button", { name: "Save", exact: true }).click();
    await expect(edit).toBeHidden();

    await row.getByRole("button", { name: `Edit ${name}` }).click();
    const schedules = edit.getByRole("table").filter({ has: page.getByRole("columnheader", { name: "Mon" }) });
    const scheduled = schedules.getByRole("row").filter({ hasNotText: "Derived from weekly capacity" }).filter({ has: page.getByRole("button", { name: /^Edit schedule/ }) });
    await expect(scheduled).toHaveCount(1);
    await expect(scheduled.getByRole("cell", { name: "7.5 / 6" })).toHaveCount(5);
    await expect(scheduled.getByRole("cell", { name: "0 / 0" })).toHaveCount(2);

    // Deactivated, then back through the list's Reactivate.
    await edit.getByLabel("Status").selectOption("inactive");
    await edit.getByRole("button", { name: "Save", exact: true }).click();
    await expect(edit).toBeHidden();
    await expect(row.getByText("Inactive")).toBeVisible();
    await row.getByRole("button", { name: `Reactivate ${name}` }).click();
    await expect(row.getByText("Active", { exact: true })).toBeVisible();
    await expect(row.getByRole("button", { name: `Reactivate ${name}` })).toBeHidden();
  });

  test("an admin sets the default rate, clears the currencies, saves branding, applies organisation targets and switches time import off", async ({ page }) => {
    test.setTimeout(120_000);
    await page.goto("/settings");
    await expect(page.getByRole("heading", { name: "Settings", level: 1 })).toBeVisible();

    const commercial = page.getByRole("region", { name: "Commercial defaults" });
    await commercial.getByLabel(/^Default hourly rate/).fill("150.5");
    await commercial.getByRole("button", { name: "Save default rate" }).click();
    await expect(commercial.getByText("Commercial defaults saved.")).toBeVisible();
    await page.reload();
    await expect(page.getByRole("region", { name: "Commercial defaults" }).getByLabel(/^Default hourly rate/)).toHaveValue("150.50");

    const currencies = page.getByRole("region", { name: "Currencies" });
    for (const code of ["AUD", "USD"]) await currencies.getByRole("button", { name: `Remove ${code}` }).click();
    await expect(currencies.getByText("No currencies configured.")).toBeVisible();
    await currencies.getByRole("button", { name: "Save currencies" }).click();
    await expect(currencies.getByText("Currency options cleared. Currency will not be shown in organisation fields.")).toBeVisible();

    const branding = page.getByRole("region", { name: "Proposal branding" });
    await branding.getByLabel("What you call a proposal").fill("Quote");
    await branding.getByLabel("Website").fill("https://demo.example");
    await branding.getByLabel("Logo file").setInputFiles({ name: "logo.png", mimeType: "image/png", buffer: PNG_1X1 });
    await expect(branding.getByRole("img", { name: "Current logo" })).toBeVisible();
    await branding.getByRole("button", { name: "Save proposal branding" }).click();
    await expect(branding.getByText("Proposal branding saved.")).toBeVisible();
    await page.reload();
    await expect(page.getByRole("region", { name: "Proposal branding" }).getByRole("img", { name: "Current logo" })).toBeVisible();

    const targets = page.getByRole("region", { name: "Organisation daily targets" });
    await targets.getByLabel("Mon organisation total hours").fill("7.5");
    await targets.getByRole("button", { name: "Copy Mon → Tue–Fri" }).click();
    await targets.getByRole("button", { name: "Save and apply to all active people" }).click();
    const prompt = page.getByRole("alertdialog", { name: "Apply targets to every active person?" });
    await prompt.getByRole("button", { name: "Apply to active people" }).click();
    await expect(targets.getByText(/^Targets applied to \d+ active (person|people)\. Their targets now qualify for the pet\.$/)).toBeVisible();

    // Switching time import off takes its link and its route away.
    const links = page.getByRole("region", { name: "Data and integrations" });
    await expect(links.getByRole("link", { name: "Time tracking import" })).toBeVisible();
    const features = page.getByRole("region", { name: "Workspace features" });
    await features.getByRole("checkbox", { name: "Time tracking import" }).uncheck();
    await expect(links.getByRole("link", { name: "Time tracking import" })).toBeHidden();
    await expect(features.getByRole("checkbox", { name: "Time tracking import" })).toBeEnabled();
    await page.goto("/settings/migration");
    await expect(page).toHaveURL(/\/day$/);

    // Left as the demo had it for the tests that follow on this Service.
    await page.goto("/settings");
    await page.getByRole("region", { name: "Workspace features" }).getByRole("checkbox", { name: "Time tracking import" }).check();
    await expect(page.getByRole("region", { name: "Data and integrations" }).getByRole("link", { name: "Time tracking import" })).toBeVisible();
  });

  test("People and Org settings with their dialogs have no serious accessibility faults in both themes at both widths", async ({ page }) => {
    test.setTimeout(400_000);
    for (const theme of ["light", "dark"] as const) {
      for (const size of [
        { width: 1280, height: 800 },
        { width: 390, height: 844 },
      ]) {
        const on = (what: string) => `${what} (admin, ${theme}, ${size.width} px)`;
        await page.setViewportSize(size);
        await page.addInitScript((chosen) => localStorage.setItem("ov_theme", chosen), theme);
        await openPeople(page);
        await expect(page.locator("html")).toHaveAttribute("data-theme", theme);
        await expectNoSeriousViolations(page, on("People"));
        await page.getByRole("button", { name: "+ Add person" }).click();
        await expect(page.getByRole("dialog", { name: "Add a person" })).toBeVisible();
        await expectNoSeriousViolations(page, on("the add-person dialog"));
        await page.keyboard.press("Escape");
        await page.getByRole("button", { name: /^Edit / }).first().click();
        const edit = page.getByRole("dialog", { name: /^Edit person — / });
        await expect(edit.getByRole("heading", { name: "Cost-rate timeline" })).toBeVisible();
        await expect(edit.getByText("Loading…")).toHaveCount(0);
        await expectNoSeriousViolations(page, on("the edit-person dialog"));
        await page.keyboard.press("Escape");

        await page.goto("/settings");
        await expect(page.getByRole("region", { name: "Workspace features" }).getByRole("checkbox").first()).toBeVisible();
        await expectNoSeriousViolations(page, on("Org settings"));
        await page.getByRole("region", { name: "Organisation daily targets" }).getByRole("button", { name: "Save and apply to all active people" }).click();
        await expect(page.getByRole("alertdialog", { name: "Apply targets to every active person?" })).toBeVisible();
        await expectNoSeriousViolations(page, on("the apply-targets prompt"));
        await page.keyboard.press("Escape");
      }
    }
  });
});

test.describe("as a manager", () => {
  test.use({ person: "manager" });

  test("a manager's Edit shows the three admin-only hints with the access fields locked", async ({ page }) => {
    await openPeople(page);
    await expect(page.getByRole("button", { name: "+ Add person" })).toBeHidden();
    await page.getByRole("button", { name: "Edit Riley Member" }).click();
    const edit = page.getByRole("dialog", { name: "Edit person — Riley Member" });
    for (const [field, hint] of [
      ["Role", "Only an admin can change a person’s role."],
      ["Status", "Only an admin can activate or deactivate a person."],
      ["Contractor", "Only an admin can change contractor status."],
    ] as const) {
      await expect(edit.getByLabel(field, { exact: true })).toBeDisabled();
      await expect(edit.getByText(hint)).toBeVisible();
    }
    await expect(page.getByRole("table").first()).toBeVisible();
    await expectNoSeriousViolations(page, "the edit-person dialog (manager, light, 1280 px)");
  });
});

import { expectNoSeriousViolations } from "./axe";
import { expect, test } from "./fixtures";

// Approval against the real Service: the member submits the week, the
// manager approves it, and the member's later change is refused. An approved
// week is locked for every test that logs time this week, so this file runs
// on a Service of its own.

test.use({ serviceGroup: "approval", person: "member" });

test("a submitted week approved by a manager refuses the member's later change with the lock text", async ({ page, pageAs }) => {
  test.setTimeout(90_000);
  await page.goto("/week");
  await page.getByRole("radio", { name: "All", exact: true }).check();
  const grid = page.getByRole("table");
  const cell = grid.getByRole("button", { name: /^Enter time for / }).filter({ hasText: /^\+$/ }).first();
  const label = (await cell.getAttribute("aria-label"))!;
  await cell.click();
  await grid.getByRole("textbox", { name: label }).fill("2");
  await page.keyboard.press("Enter");
  await expect(grid.getByRole("button", { name: label })).toHaveText("2.0");

  await page.getByRole("button", { name: "Submit week" }).click();
  await expect(page.getByText("Pending review")).toBeVisible();
  await expect(page.getByRole("button", { name: "Submit week" })).toBeHidden();

  // The manager reviews the week in a session of their own.
  const manager = await pageAs("manager");
  await manager.goto("/approvals");
  await manager.getByRole("button", { name: "Review timesheet" }).first().click();
  const dialog = manager.getByRole("dialog", { name: /^Timesheet — / });
  await expect(dialog.getByText("Hours by project")).toBeVisible();
  await dialog.getByRole("textbox").fill("Looks good");
  await dialog.getByRole("button", { name: "Approve" }).click();
  await expect(dialog.getByText(/^Timesheet approved\. Your note will be shown to /)).toBeVisible();
  await expectNoSeriousViolations(manager, "Approvals with the review dialog after approving");

  await page.goto("/week");
  await page.getByRole("radio", { name: "All", exact: true }).check();
  await expect(page.getByText("Approved — Looks good")).toBeVisible();
  await grid.getByRole("button", { name: label }).click();
  await grid.getByRole("textbox", { name: label }).fill("3");
  await page.keyboard.press("Enter");
  await expect(page.getByText("This week has been approved and can no longer be changed.")).toBeVisible();
  // The refused change is not kept: the cell shows what the Service holds.
  await expect(grid.getByRole("button", { name: label })).toHaveText("2.0");
});

import { expect, test } from "./fixtures";

// The compact Track view against the real Service: a favourite saved from
// the form is listed first, the "1" key starts it, its clock runs, and
// stopping it moves today's progress.

test.use({ person: "member" });

test("a favourite saved in the form is listed first, the 1 key starts it, the clock runs and stopping moves today's progress", async ({ page }) => {
  await page.goto("/track?compact=1");

  const total = page.getByRole("img", { name: /^Total Target:/ });
  await expect(total).toBeVisible();
  const totalBefore = await total.getAttribute("aria-label");

  await page.getByRole("button", { name: "Add time" }).click();
  const form = page.getByRole("form", { name: "Add time" });
  await form.getByRole("combobox", { name: "Project" }).fill("Website");
  await page.getByRole("option", { name: "Website redesign" }).click();
  await form.getByLabel("Phase").selectOption({ label: "Build" });
  await form.getByLabel("Activity").selectOption({ label: "Development" });
  await form.getByLabel("Duration minutes").fill("30");
  await form.getByRole("button", { name: "Save as favourite" }).click();
  await expect(form.getByRole("status")).toHaveText("Saved as favourite.");
  await page.getByRole("button", { name: "Close entry form" }).click();
  await expect(form).toBeHidden();

  const favourites = page.getByRole("region", { name: "Favourites" });
  await expect(favourites.getByRole("listitem").first()).toContainText("Website redesign");
  await expect(favourites.getByRole("button", { name: /^Start favourite: / }).first()).toBeEnabled();

  await page.keyboard.press("1");
  await expect(page.getByRole("status").filter({ hasText: "Recording" })).toBeVisible();
  const clock = page.getByRole("timer");
  await expect(clock).toBeVisible();
  // The favourite's default duration is the timer's starting point.
  const first = await clock.getAttribute("data-clock-value");
  expect(first).toMatch(/^0:3\d:\d\d$/);
  await expect.poll(() => clock.getAttribute("data-clock-value"), { timeout: 10_000 }).not.toBe(first);

  await page.getByRole("button", { name: "Stop timer" }).first().click();
  await expect(page.getByRole("status").filter({ hasText: "No timer running" })).toBeVisible();
  await expect(total).not.toHaveAttribute("aria-label", totalBefore!);
  await expect(total).toHaveAttribute("aria-label", /0:30 logged|0:3\d logged/);
});

import { expectNoSeriousViolations } from "./axe";
import { expect, test, type Person } from "./fixtures";

// One pass per person over the signed-in pages with axe: the frame (with the
// phone menu), the command palette, Day with its add-entry dialog, Week and,
// for those who review timesheets, Approvals with its review dialog; in both
// themes at desktop and phone widths. Pages only, no data changed.

const THEMES = ["light", "dark"] as const;
const SIZES = [
  { width: 1280, height: 800 },
  { width: 390, height: 844 },
] as const;
// Below this width the navigation moves into a menu.
const PHONE_LAYOUT_BELOW = 860;

// The administrator sees every page a manager does (and more in the
// navigation); the member sees the frame without the managing pages. Each
// pass costs a minute or two of axe on these machines.
const PEOPLE: { person: Person; reviewsTimesheets: boolean }[] = [
  { person: "admin", reviewsTimesheets: true },
  { person: "member", reviewsTimesheets: false },
];

for (const { person, reviewsTimesheets } of PEOPLE) {
  test.describe(() => {
    test.use({ person });

    test(`${person}: the pages have no serious accessibility faults in both themes at both widths`, async ({ page }) => {
      // Many full-page checks: slow on the shared machines.
      test.setTimeout(400_000);
      for (const theme of THEMES) {
        for (const size of SIZES) {
          const on = (what: string) => `${what} (${person}, ${theme}, ${size.width} px)`;
          await test.step(on("every page"), async () => {
            await page.setViewportSize(size);
            // Init scripts run in the order they were added: the latest theme wins.
            await page.addInitScript((chosen) => localStorage.setItem("ov_theme", chosen), theme);

            await page.goto("/day");
            await expect(page.getByRole("heading", { name: "Today", level: 1 })).toBeVisible();
            await expect(page.locator("html")).toHaveAttribute("data-theme", theme);
            await expect(page.getByRole("list", { name: "Entries" }).or(page.getByText("Nothing logged yet"))).toBeVisible();
            await expectNoSeriousViolations(page, on("Day and the frame"));
            if (size.width < PHONE_LAYOUT_BELOW) {
              await page.getByRole("button", { name: "Open navigation menu" }).click();
              await expect(page.getByRole("link", { name: "Day" })).toBeFocused();
              await expectNoSeriousViolations(page, on("the navigation menu"));
              await page.keyboard.press("Escape");
              await expect(page.getByRole("button", { name: "Open navigation menu" })).toBeFocused();
            }
            await page.keyboard.press("Control+k");
            await expect(page.getByRole("dialog", { name: "Command palette" })).toBeVisible();
            await expectNoSeriousViolations(page, on("the command palette"));
            await page.keyboard.press("Escape");

            // The add-entry dialog with a project that tracks work items.
            await page.getByRole("button", { name: "Add entry" }).first().click();
            const form = page.getByRole("form", { name: "Add entry" });
            await form.getByRole("combobox", { name: "Project", exact: true }).selectOption({ label: "Website redesign" });
            await expect(form.getByLabel("Work Item")).toBeVisible();
            await expectNoSeriousViolations(page, on("the add-entry dialog"));
            await form.getByRole("button", { name: "Cancel" }).click();

            await page.goto("/week");
            await page.getByRole("radio", { name: "All", exact: true }).check();
            await expect(page.getByRole("table")).toBeVisible();
            await expectNoSeriousViolations(page, on("Week"));

            if (!reviewsTimesheets) return;
            // Approvals, with every status so the demo's approved week is listed, and its review dialog.
            await page.goto("/approvals");
            await page.getByLabel("Status").selectOption({ label: "All statuses" });
            const open = page.getByRole("button", { name: /^(Review|Open) timesheet$/ }).first();
            await expect(open).toBeVisible();
            await expectNoSeriousViolations(page, on("Approvals"));
            await open.click();
            const review = page.getByRole("dialog", { name: /^Timesheet — / });
            await expect(review.getByText("Hours by project")).toBeVisible();
            await expectNoSeriousViolations(page, on("the review dialog of Approvals"));
          });
        }
      }
    });
  });
}

import { randomUUID } from "node:crypto";
import type { Page } from "@playwright/test";
import { expect, test } from "./fixtures";

// Timesheets against the real Service: the Day view's add (with a sheet-row
// work item), copy, edit and delete; the add-entry dialog's budget warning;
// and the Week grid. The tests of a worker share its database: each counts
// from what is there and looks only at its own entries.

interface HeldEntry {
  id: string;
  workItemId: string | null;
  workItemName: string | null;
  notes: string | null;
  hoursSeconds: number;
  spentDate: string;
  projectId: string;
  taskId: string;
}

/** The signed-in person's entries as the Service holds them, read with the page's own session. */
async function serviceEntries(page: Page, from = "2000-01-01", to = "2100-12-31"): Promise<HeldEntry[]> {
  return page.evaluate(
    async ([f, t]) => {
      const reply = await fetch(`/api/time-entries?from=${f}&to=${t}`, {
        headers: { Authorization: `Bearer ${localStorage.getItem("ov_at") ?? ""}` },
        credentials: "include",
      });
      if (!reply.ok) throw new Error(`time entries: ${reply.status}`);
      return reply.json();
    },
    [from, to],
  );
}


test.describe("as a member", () => {
  test.use({ person: "member" });

  test("a member adds, copies, edits and deletes entries on the Day view", async ({ page }) => {
    await page.goto("/day");
    await expect(page.getByRole("heading", { name: "Today", level: 1 })).toBeVisible();
    const entries = page.getByRole("list", { name: "Entries" });
    // Other tests may already have logged time today for this person: count from what is there.
    const listTitle = page.getByRole("heading", { name: /^Today · \d+ entr(y|ies)$/ });
    await expect(listTitle).toBeVisible();
    const before = Number(/· (\d+)/.exec((await listTitle.textContent()) ?? "")?.[1]);
    const titled = (n: number) => `Today · ${n} ${n === 1 ? "entry" : "entries"}`;
    // Notes of this run only, so a repeat on the same database finds its own entries.
    const run = randomUUID().slice(0, 8);
    const headerNotes = `Header layout ${run}`;
    const footerNotes = `Footer layout ${run}`;

    await page.getByRole("button", { name: "Add entry" }).first().click();
    const form = page.getByRole("form", { name: "Add entry" });
    await form.getByRole("combobox", { name: "Project", exact: true }).selectOption({ label: "Website redesign" });
    // The project tracks sheet rows: a work item is required, and it chooses the phase and activity.
    await form.getByRole("button", { name: "Enter time" }).click();
    await expect(form.getByText("Select a work item")).toBeVisible();
    await expect(form.getByLabel("Activity")).toBeHidden();
    await form.getByLabel("Work Item").selectOption({ label: "Website redesign › Build › Checkout build" });
    await expect(form.getByLabel("Phase")).toHaveValue(/.+/);
    await expect(form.getByLabel("Phase").locator("option:checked")).toHaveText("Build");
    await form.getByLabel("Hours").fill("0");
    await form.getByLabel("Notes").fill(headerNotes);
    await form.getByRole("button", { name: "Enter time" }).click();
    await expect(form.getByText("Enter hours as 5, 5:30, or 5.5")).toBeVisible();
    await form.getByLabel("Hours").fill("1:30");
    await form.getByRole("button", { name: "Enter time" }).click();
    await expect(form).toBeHidden();
    await expect(entries.getByRole("listitem")).toHaveCount(before + 1);
    const header = entries.getByRole("listitem").filter({ hasText: headerNotes });
    await expect(header).toContainText("1:30");

    await expect(header).toContainText("Checkout build — Development");
    await header.getByRole("button", { name: /^Copy entry: Website redesign, Build/ }).click();
    const copy = page.getByRole("form", { name: "Copy entry" });
    await expect(copy.getByLabel("Hours")).toHaveValue("1:30");
    await copy.getByLabel("Notes").fill(footerNotes);
    await copy.getByRole("button", { name: "Save copy" }).click();
    await expect(copy).toBeHidden();
    await expect(entries.getByRole("listitem")).toHaveCount(before + 2);
    await expect(page.getByRole("heading", { name: titled(before + 2) })).toBeVisible();

    const footer = entries.getByRole("listitem").filter({ hasText: footerNotes });
    await footer.getByRole("button", { name: /^Edit entry:/ }).click();
    await footer.getByLabel("Hours").fill("0:45");
    await footer.getByRole("button", { name: "Save" }).click();
    await expect(footer.getByLabel("Hours")).toBeHidden();
    await expect(footer).toContainText("0:45");

    await footer.getByRole("button", { name: /^Delete entry:/ }).click();
    const confirm = page.getByRole("alertdialog", { name: "Delete this entry?" });
    await expect(confirm).toContainText(`This removes ${footerNotes} (0:45). This can’t be undone.`);
    await confirm.getByRole("button", { name: "Delete" }).click();
    await expect(entries.getByRole("listitem")).toHaveCount(before + 1);
    await expect(page.getByRole("heading", { name: titled(before + 1) })).toBeVisible();

    // What the page shows is what the Service holds.
    const held = await serviceEntries(page);
    expect(
      held.filter((e) => e.notes === headerNotes || e.notes === footerNotes).map((e) => [e.notes, e.hoursSeconds, e.workItemName]),
    ).toEqual([[headerNotes, 5400, "Checkout build"]]);
  });

  test("hours typed into the Week grid become the Service's entries", async ({ page }) => {
    await page.goto("/week");
    await page.getByRole("radio", { name: "All", exact: true }).check();
    const grid = page.getByRole("table");
    await expect(grid).toBeVisible();
    const firstCell = grid.getByRole("button", { name: /^Enter time for / }).filter({ hasText: /^\+$/ }).first();
    const label = (await firstCell.getAttribute("aria-label"))!;
    await firstCell.click();
    await grid.getByRole("textbox", { name: label }).fill("1:30");
    await page.keyboard.press("Enter");
    await expect(grid.getByRole("button", { name: label })).toHaveText("1.5");

    await grid.getByRole("button", { name: label }).click();
    await grid.getByRole("textbox", { name: label }).fill("2.25");
    await page.keyboard.press("Enter");
    await expect(grid.getByRole("button", { name: label })).toHaveText("2.25");

    const weekStart = await page.evaluate(() => {
      const now = new Date();
      const back = (now.getDay() + 6) % 7;
      const monday = new Date(now.getFullYear(), now.getMonth(), now.getDate() - back);
      return `${monday.getFullYear()}-${String(monday.getMonth() + 1).padStart(2, "0")}-${String(monday.getDate()).padStart(2, "0")}`;
    });
    const sunday = new Date(`${weekStart}T00:00:00Z`);
    sunday.setUTCDate(sunday.getUTCDate() + 6);
    const weekEntries = () => serviceEntries(page, weekStart, sunday.toISOString().slice(0, 10));
    // The typed cell was empty: the only entry without notes on its day is the one the grid made.
    await expect.poll(async () => (await weekEntries()).filter((e) => e.notes === null && e.hoursSeconds === 8100).length).toBe(1);
    const madeByGrid = (await weekEntries()).find((e) => e.notes === null && e.hoursSeconds === 8100)!;

    await grid.getByRole("button", { name: label }).click();
    await grid.getByRole("textbox", { name: label }).fill("0");
    await page.keyboard.press("Enter");
    await expect(grid.getByRole("button", { name: label })).toHaveText("+");
    await expect.poll(async () => (await weekEntries()).some((e) => e.id === madeByGrid.id)).toBe(false);
  });
});

test.describe("as a manager", () => {
  test.use({ person: "manager" });

  test("the add-entry dialog warns from the Service's activity budget as hours are typed", async ({ page }) => {
    await page.goto("/day");
    await page.getByRole("button", { name: "Add entry" }).first().click();
    const form = page.getByRole("form", { name: "Add entry" });
    // The demo budgets 60 hours of Development in Build on this project.
    await form.getByRole("combobox", { name: "Project", exact: true }).selectOption({ label: "Mobile app" });
    await form.getByRole("combobox", { name: "Phase", exact: true }).selectOption({ label: "Build" });
    await form.getByRole("combobox", { name: "Activity", exact: true }).selectOption({ label: "Development" });
    const readout = form.getByText(/^Available: /);
    await expect(readout).toHaveText(/^Available: \d+:\d\d$/);
    await form.getByRole("textbox", { name: "Hours", exact: true }).fill("70");
    await expect(readout).toHaveText(/^Available: 0:00 → over by \d+:\d\d$/);
    await expect(readout).toHaveClass(/budget-readout--red/);
    await form.getByRole("button", { name: "Cancel" }).click();
  });
});

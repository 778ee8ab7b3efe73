import type { Locator, Page } from "@playwright/test";
import { expectNoSeriousViolations } from "./axe";
import { expect, test } from "./fixtures";

// Phases against the real Service: the catalog page an administrator keeps,
// and the Phases card a manager runs on a project's Phases & activities tab
// (attach, create, keyboard reorder that survives a reload, phase pricing);
// both pass axe in both themes at both widths.

// These tests change the catalog and a demo project's phases: their own Service.
test.use({ serviceGroup: "phases" });

async function projectIdByName(page: Page, name: string): Promise<string> {
  const token = await page.evaluate(() => localStorage.getItem("ov_at"));
  const reply = await page.request.get("/api/projects?status=all", { headers: { Authorization: `Bearer ${token}` } });
  expect(reply.ok()).toBe(true);
  const found = ((await reply.json()) as { id: string; name: string }[]).find((p) => p.name === name);
  expect(found, `a project named ${name}`).toBeTruthy();
  return found!.id;
}

/** Phase names in the catalog table's order. */
async function catalogOrder(page: Page): Promise<string[]> {
  const names = await page.getByRole("table").getByRole("rowheader").allTextContents();
  return names.map((name) => name.replace(/Archived$/, ""));
}

function phasesCard(page: Page): Locator {
  return page.getByRole("region", { name: "Phases", exact: true });
}

/** Phase names in the card's order, read from the reorder handles. */
async function cardOrder(card: Locator): Promise<string[]> {
  const labels = await card.getByRole("button", { name: /^Reorder / }).evaluateAll((buttons) => buttons.map((b) => b.getAttribute("aria-label") ?? ""));
  return labels.map((label) => /^Reorder (.*), position/.exec(label)?.[1] ?? label);
}

test.describe("the phase catalog", () => {
  test.use({ person: "admin" });

  test("an admin creates QA, moves it up, archives it and restores it", async ({ page }) => {
    await page.goto("/settings/phases");
    await expect(page.getByRole("heading", { name: "Phases", level: 1 })).toBeVisible();
    await expect(page.getByRole("rowheader", { name: "Launch" })).toBeVisible();

    await page.getByRole("button", { name: "+ New phase" }).click();
    await page.getByRole("textbox", { name: "Phase name" }).fill("QA");
    await page.getByRole("button", { name: "Create phase" }).click();
    await expect(page.getByRole("rowheader", { name: "QA" })).toBeVisible();
    const before = await catalogOrder(page);
    expect(before.at(-1)).toBe("QA");

    await page.getByRole("button", { name: "Move QA up" }).click();
    const moved = [...before.slice(0, -2), "QA", before.at(-2)!];
    await expect.poll(() => catalogOrder(page)).toEqual(moved);
    await expect(page.getByRole("button", { name: "Move QA up" })).toBeFocused();
    await page.reload();
    await expect.poll(() => catalogOrder(page)).toEqual(moved);

    await page.getByRole("button", { name: "Archive QA" }).click();
    await expect(page.getByRole("rowheader", { name: "QA" })).toHaveCount(0);
    await page.getByRole("combobox", { name: "Phase status" }).selectOption({ label: "Archived" });
    const archived = page.getByRole("row", { name: /QA/ });
    await expect(archived).toContainText("Unavailable while archived");
    await archived.getByRole("button", { name: "Unarchive QA" }).click();
    await expect(page.getByText("No archived phases")).toBeVisible();

    await page.getByRole("combobox", { name: "Phase status" }).selectOption({ label: "Active" });
    await expect(page.getByRole("rowheader", { name: "QA" })).toBeVisible();
  });
});

test.describe("a project's phases card", () => {
  test.use({ person: "manager" });

  test("a manager attaches Launch, adds a phase, reorders by keyboard and pointer, reloads to the same order, and prices a phase as a fixed fee", async ({ page }) => {
    test.setTimeout(120_000);
    await page.goto("/day");
    const projectId = await projectIdByName(page, "Website redesign");
    await page.goto(`/projects/${projectId}?section=work`);
    const card = phasesCard(page);
    await expect.poll(() => cardOrder(card)).toEqual(["Discovery", "Design", "Build"]);

    await card.getByRole("combobox", { name: "Add existing phase" }).selectOption({ label: "Launch" });
    await card.getByRole("button", { name: "+ Add to project" }).click();
    await expect.poll(() => cardOrder(card)).toEqual(["Discovery", "Design", "Build", "Launch"]);

    await card.getByRole("textbox", { name: "New phase" }).fill("Hypercare");
    await card.getByRole("button", { name: "+ Add phase" }).click();
    await expect.poll(() => cardOrder(card)).toEqual(["Discovery", "Design", "Build", "Launch", "Hypercare"]);

    // Space picks the handle up, each arrow moves it one place, Space drops it.
    const hypercare = card.getByRole("button", { name: /^Reorder Hypercare, position 5 of 5$/ });
    await expect(hypercare).toBeEnabled();
    await hypercare.focus();
    await page.keyboard.press("Space");
    await page.keyboard.press("ArrowUp");
    await page.keyboard.press("ArrowUp");
    await page.keyboard.press("Space");
    const reordered = ["Discovery", "Design", "Hypercare", "Build", "Launch"];
    await expect.poll(() => cardOrder(card)).toEqual(reordered);
    await expect(card.getByRole("button", { name: /^Reorder Hypercare, position 3 of 5$/ })).toBeFocused();
    await expect(card.getByRole("button", { name: /^Reorder Hypercare/ })).toBeEnabled();

    await page.reload();
    await expect.poll(() => cardOrder(phasesCard(page))).toEqual(reordered);

    // A pointer drag starts after a few pixels and drops on the row under it.
    await phasesCard(page).getByRole("table").scrollIntoViewIfNeeded();
    const from = await phasesCard(page).getByRole("button", { name: /^Reorder Launch/ }).boundingBox();
    const to = await phasesCard(page).getByRole("button", { name: /^Reorder Discovery/ }).boundingBox();
    await page.mouse.move(from!.x + from!.width / 2, from!.y + from!.height / 2);
    await page.mouse.down();
    await page.mouse.move(from!.x + from!.width / 2, from!.y + from!.height / 2 - 12, { steps: 3 });
    await page.mouse.move(to!.x + to!.width / 2, to!.y + to!.height / 2, { steps: 10 });
    await page.mouse.up();
    const dragged = ["Launch", "Discovery", "Design", "Hypercare", "Build"];
    await expect.poll(() => cardOrder(phasesCard(page))).toEqual(dragged);
    await page.reload();
    await expect.poll(() => cardOrder(phasesCard(page))).toEqual(dragged);

    const row = phasesCard(page).getByRole("row", { name: /Hypercare/ });
    await row.getByRole("button", { name: "Edit pricing for Hypercare" }).click();
    const editor = page.getByRole("form", { name: "Pricing for Hypercare" });
    await editor.getByRole("combobox", { name: "Pricing model" }).selectOption({ label: "Fixed fee" });
    await editor.getByRole("textbox", { name: /^Fixed fee/ }).fill("5000");
    await editor.getByRole("button", { name: "Save pricing" }).click();
    await expect(editor).toHaveCount(0);
    await expect(row).toContainText("Fixed fee");
    await expect(row).toContainText(/5,000\.00/);
  });
});

test.describe("accessibility", () => {
  test.use({ person: "admin" });

  test("the catalog page and the phases card have no serious accessibility faults in both themes at both widths", async ({ page }) => {
    test.setTimeout(300_000);
    await page.goto("/day");
    const projectId = await projectIdByName(page, "Mobile app");
    for (const theme of ["light", "dark"] as const) {
      for (const size of [
        { width: 1280, height: 800 },
        { width: 390, height: 844 },
      ]) {
        const on = (what: string) => `${what} (${theme}, ${size.width} px)`;
        await page.setViewportSize(size);
        await page.addInitScript((chosen) => localStorage.setItem("ov_theme", chosen), theme);

        await page.goto("/settings/phases");
        await expect(page.locator("html")).toHaveAttribute("data-theme", theme);
        await expect(page.getByRole("rowheader", { name: "Launch" })).toBeVisible();
        await page.getByRole("button", { name: "+ New phase" }).click();
        await expect(page.getByRole("textbox", { name: "Phase name" })).toBeFocused();
        await expectNoSeriousViolations(page, on("the phase catalog with its create form"));

        await page.goto(`/projects/${projectId}?section=work`);
        const card = phasesCard(page);
        await expect(card.getByRole("button", { name: /^Reorder Launch/ })).toBeVisible();
        await card.getByRole("button", { name: "Edit pricing for Launch" }).click();
        await expect(page.getByRole("form", { name: "Pricing for Launch" })).toBeVisible();
        await expectNoSeriousViolations(page, on("the phases card with its pricing editor"));
      }
    }
  });
});

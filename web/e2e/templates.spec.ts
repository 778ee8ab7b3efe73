import { randomUUID } from "node:crypto";
import type { Page } from "@playwright/test";
import { expectNoSeriousViolations } from "./axe";
import { expect, test } from "./fixtures";

// Project templates against the real Service: a template saved from a demo
// project is shared with the organisation, and a project made from it gets
// the same phases and activity allocations. Each test names its own
// templates and projects.

// A project made from a template attaches catalog phases and adds a client
// and a shared template: a Service of its own keeps them out of other files'
// counts.
test.use({ serviceGroup: "templates" });

const THEMES = ["light", "dark"] as const;
const SIZES = [
  { width: 1280, height: 800 },
  { width: 390, height: 844 },
] as const;

async function api<T>(page: Page, path: string): Promise<T> {
  const token = await page.evaluate(() => localStorage.getItem("ov_at"));
  const reply = await page.request.get(`/api${path}`, { headers: { Authorization: `Bearer ${token}` } });
  expect(reply.ok(), `GET ${path}: ${await reply.text()}`).toBe(true);
  return (await reply.json()) as T;
}

async function projectIdByName(page: Page, name: string): Promise<string> {
  const projects = await api<{ id: string; name: string }[]>(page, "/projects?status=all");
  const found = projects.find((p) => p.name === name);
  expect(found, `a project named ${name}`).toBeTruthy();
  return found!.id;
}

interface Structure {
  phases: string[];
  activities: string[];
}

/** A project's phases in order and its activity allocations as "activity / phase / billable", sorted. */
async function structureOf(page: Page, projectId: string): Promise<Structure> {
  const phases = await api<{ id: string; name: string; sortOrder?: number }[]>(page, `/projects/${projectId}/phases`);
  const allocations = await api<{ taskId: string; phaseId: string | null; billable: boolean }[]>(page, `/projects/${projectId}/task-assignments`);
  const tasks = await api<{ id: string; name: string }[]>(page, "/tasks?status=all");
  const phaseName = new Map(phases.map((p) => [p.id, p.name]));
  const taskName = new Map(tasks.map((t) => [t.id, t.name]));
  return {
    phases: [...phases].sort((a, b) => (a.sortOrder ?? 0) - (b.sortOrder ?? 0)).map((p) => p.name),
    activities: allocations
      .map((a) => `${taskName.get(a.taskId)} / ${a.phaseId ? phaseName.get(a.phaseId) : "no phase"} / ${a.billable ? "billable" : "not billable"}`)
      .sort(),
  };
}

test.describe("a shared template from a project", () => {
  test.use({ person: "manager" });

  test("the manager saves Website redesign as a shared template, the member sees it, and a project made from it with a project manager has the same phases and activities", async ({
    page,
    pageAs,
  }) => {
    test.setTimeout(150_000);
    const run = randomUUID().slice(0, 8);
    const templateName = `Website kit ${run}`;
    const projectName = `Microsite ${run}`;

    await page.goto("/day");
    const sourceId = await projectIdByName(page, "Website redesign");
    await page.goto(`/projects/${sourceId}`);
    await page.getByRole("button", { name: "Save as template" }).click();
    const save = page.getByRole("dialog", { name: "Save project as template" });
    await expect(save.getByLabel("Template name")).toHaveValue("Website redesign template");
    await save.getByLabel("Template name").fill(templateName);
    await save.getByLabel("Who can use this template?").selectOption({ label: "Everyone in the organisation" });
    await save.getByRole("button", { name: "Save template" }).click();
    await expect(save).toBeHidden();
    await expect(page.getByText("Template saved.")).toBeVisible();

    const member = await pageAs("member");
    await member.goto("/settings/project-templates");
    const row = member.getByRole("row").filter({ hasText: templateName });
    await expect(row).toBeVisible();
    await expect(row.getByRole("cell", { name: "Everyone", exact: true })).toBeVisible();
    await expect(row.getByText(/^3 phases · \d+ activities · /)).toBeVisible();
    // A member may use a shared template but not archive it.
    await expect(row.getByRole("button", { name: /^Archive/ })).toHaveCount(0);

    await page.goto("/projects");
    await expect(page.getByText(/^Showing \d+ of \d+ projects$/)).toBeVisible();
    await page.getByRole("button", { name: "+ New project" }).first().click();
    const dialog = page.getByRole("dialog", { name: "New project" });
    await dialog.getByLabel("Start from").selectOption({ label: templateName });
    await expect(dialog.getByText("Template values are defaults. Review and change budgets, billing and activities below.")).toBeVisible();
    // The client is made from the typed name first, then the project from the template.
    await dialog.getByLabel("New client name").fill(`Kit client ${run}`);
    await dialog.getByLabel("Project name", { exact: true }).fill(projectName);
    // Website redesign has a project manager, so its template asks for one.
    await dialog.getByLabel("Project manager", { exact: true }).selectOption({ label: "Riley Member" });
    await dialog.getByRole("button", { name: "Create project" }).click();
    await expect(dialog).toBeHidden();
    await expect(page.getByRole("link", { name: projectName })).toBeVisible();

    const createdId = await projectIdByName(page, projectName);
    const clients = await api<{ id: string; name: string }[]>(page, "/clients");
    const madeClients = clients.filter((c) => c.name === `Kit client ${run}`);
    expect(madeClients).toHaveLength(1);
    expect((await api<{ clientId: string | null }>(page, `/projects/${createdId}`)).clientId).toBe(madeClients[0]!.id);
    const [source, created] = [await structureOf(page, sourceId), await structureOf(page, createdId)];
    expect(source.phases).toEqual(["Discovery", "Design", "Build"]);
    expect(created).toEqual(source);
    const people = await api<{ userId: string; isProjectManager: boolean }[]>(page, `/projects/${createdId}/user-assignments`);
    const members = await api<{ userId: string; name: string }[]>(page, "/members?status=active");
    const riley = members.find((m) => m.name === "Riley Member")!.userId;
    expect(people.filter((p) => p.isProjectManager).map((p) => p.userId)).toEqual([riley]);

    // The template's use is recorded.
    await page.goto("/settings/project-templates");
    await expect(page.getByRole("row").filter({ hasText: templateName }).getByRole("cell", { name: "Never" })).toHaveCount(0);
  });
});

test.describe("accessibility", () => {
  test.use({ person: "manager" });

  test("the templates page with the builder open has no serious faults in both themes at both widths", async ({ page }) => {
    test.setTimeout(240_000);
    for (const theme of THEMES) {
      for (const size of SIZES) {
        await page.setViewportSize(size);
        await page.addInitScript((chosen) => localStorage.setItem("ov_theme", chosen), theme);
        await page.goto("/settings/project-templates?new=1");
        await expect(page.locator("html")).toHaveAttribute("data-theme", theme);
        const builder = page.getByRole("region", { name: "Build a template from scratch" });
        await expect(builder).toBeVisible();
        // A row added, so the rows table is checked too.
        await builder.getByLabel("Activity").selectOption({ index: 1 });
        await builder.getByRole("button", { name: "Add activity" }).click();
        await expect(builder.getByRole("button", { name: /^Remove / })).toBeVisible();
        await expectNoSeriousViolations(page, `the templates page with the builder (${theme}, ${size.width} px)`);
      }
    }
  });
});

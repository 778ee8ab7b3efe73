import { screen, waitFor, within } from "@testing-library/react";
import userEvent, { type UserEvent } from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { testProject } from "../../../lib/projects/testProject";
import { clearSession } from "../../../lib/session/session";
import type { ProjectTemplate } from "../../../lib/templates/template";
import { signIn } from "../../../test/fixtures";
import { API, server, setupMswServer } from "../../../test/msw";
import { recordWrites, renderProjectsPage, serveProjects } from "../projectsTestKit";

setupMswServer();

beforeEach(() => {
  clearSession();
  localStorage.clear();
  signIn("t", { role: "manager" });
});

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

const WEBSITE: ProjectTemplate = {
  id: "tpl-web",
  name: "Website build",
  description: null,
  visibility: "personal",
  lastUsedAt: null,
  currentVersion: 4,
  definition: {
    schema_version: 1,
    project: {
      type: "tm",
      bill_by: "project",
      hourly_rate_minor: 15000,
      fee_minor: null,
      budget_by: "task_hours",
      budget_amount: null,
      budget_is_monthly: true,
      over_budget_pct: 80,
      notes: null,
    },
    phases: [{ phase_id: "ph-a", name: "Analysis", sort_order: 0 }],
    activities: [
      { task_id: "t-design", name: "Design", phase_id: null, billable: true, hourly_rate_minor: null, budget_amount: 27000 },
      { task_id: "t-design", name: "Design", phase_id: "ph-a", billable: true, hourly_rate_minor: 12000, budget_amount: null },
    ],
    require_project_manager: true,
  },
};

const SHARED: ProjectTemplate = { ...WEBSITE, id: "tpl-shared", name: "Retainer", visibility: "shared", definition: { ...WEBSITE.definition, require_project_manager: false } };

async function openDialog(user: UserEvent) {
  await screen.findByText(/^Showing/);
  await user.click(screen.getAllByRole("button", { name: "+ New project" })[0]!);
  return screen.getByRole("dialog", { name: "New project" });
}

test("a template fills the form, lists its allocations for editing and asks for the project manager it requires", async () => {
  serveProjects({ templates: [WEBSITE, SHARED] });
  const user = userEvent.setup();
  renderProjectsPage();
  const dialog = await openDialog(user);
  const startFrom = await within(dialog).findByLabelText("Start from");
  expect(within(startFrom).getAllByRole("option").map((o) => o.textContent)).toEqual(["Blank project", "Website build (Only me)", "Retainer"]);

  await user.type(within(dialog).getByLabelText("Project name"), "Site");
  await user.type(within(dialog).getByLabelText("Project hourly rate (AUD)"), "99");
  await user.selectOptions(startFrom, "tpl-web");
  // The name stays; everything else comes from the template.
  expect(within(dialog).getByLabelText("Project name")).toHaveValue("Site");
  expect(within(dialog).getByLabelText("Project hourly rate (AUD)")).toHaveValue("150.00");
  expect(within(dialog).getByLabelText("Project budget")).toHaveValue("task_hours");
  expect(within(dialog).getByLabelText("Alert at (%)")).toHaveValue("80");
  expect(within(dialog).getByLabelText("Monthly budget")).toBeChecked();
  expect(within(dialog).getByText("Template values are defaults. Review and change budgets, billing and activities below.")).toBeInTheDocument();
  expect(within(dialog).queryByRole("list", { name: "Steps" })).not.toBeInTheDocument();
  expect(within(dialog).getByLabelText("Budget: Design")).toHaveValue("7.5");
  expect(within(dialog).getByLabelText("Rate: Design (Analysis)")).toHaveValue("120.00");
  const manager = within(dialog).getByLabelText("Project manager");
  expect(manager).toBeRequired();
  expect(within(manager).getAllByRole("option").map((o) => o.textContent)).toEqual(["Select a project manager…", "Ada Lane", "Bo Chen"]);

  await user.type(within(dialog).getByLabelText("New client name"), "Fresh Co");
  await user.click(within(dialog).getByRole("button", { name: "Create project" }));
  expect(within(dialog).getByRole("alert")).toHaveTextContent("Select a project manager.");
  await user.selectOptions(manager, "Bo Chen");
  await user.clear(within(dialog).getByLabelText("Budget: Design"));
  await user.type(within(dialog).getByLabelText("Budget: Design"), "many");
  await user.click(within(dialog).getByRole("button", { name: "Create project" }));
  expect(within(dialog).getByRole("alert")).toHaveTextContent("Enter a valid budget for Design.");

  // Back to a blank start: the wizard returns, the name stays.
  await user.selectOptions(startFrom, "");
  expect(within(dialog).getByRole("list", { name: "Steps" })).toBeInTheDocument();
  expect(within(dialog).queryByLabelText("Project manager")).not.toBeInTheDocument();
  expect(within(dialog).getByLabelText("Project name")).toHaveValue("Site");
});

test("a template start creates the typed client, then instantiates; a retry reuses that client and the same key", { timeout: 60_000 }, async () => {
  const served = serveProjects({ templates: [WEBSITE] });
  recordWrites(served, "post", "/clients", () => HttpResponse.json({ id: "c-fresh", name: "Fresh Co", currency: "AUD", isActive: true }, { status: 201 }));
  recordWrites(served, "post", "/project-templates/tpl-web/instantiate", (attempt) =>
    attempt === 1 ? HttpResponse.json({ error: "Service unavailable" }, { status: 503 }) : HttpResponse.json(testProject({ id: "new-1", name: "Site" }), { status: 201 }),
  );
  const user = userEvent.setup();
  renderProjectsPage();
  const dialog = await openDialog(user);
  await user.selectOptions(await within(dialog).findByLabelText("Start from"), "tpl-web");
  await user.type(within(dialog).getByLabelText("New client name"), " Fresh Co ");
  await user.type(within(dialog).getByLabelText("Project name"), "Site");
  await user.selectOptions(within(dialog).getByLabelText("Project manager"), "Bo Chen");
  await user.click(within(dialog).getByLabelText("Billable: Design (Analysis)"));
  await user.clear(within(dialog).getByLabelText("Rate: Design"));
  await user.type(within(dialog).getByLabelText("Rate: Design"), "95.5");
  await user.click(within(dialog).getByRole("button", { name: "Create project" }));

  expect(await within(dialog).findByText("Service unavailable")).toBeInTheDocument();
  // The client made on the first attempt stays chosen.
  expect(within(dialog).getByLabelText("Client")).toHaveValue("c-fresh");
  expect(within(dialog).queryByLabelText("New client name")).not.toBeInTheDocument();

  await user.click(within(dialog).getByRole("button", { name: "Create project" }));
  await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());

  expect(served.writes.map((w) => w.path)).toEqual(["/clients", "/project-templates/tpl-web/instantiate", "/project-templates/tpl-web/instantiate"]);
  expect(served.writes[0]!.body).toEqual({ name: "Fresh Co" });
  const [first, second] = served.writes.slice(1).map((w) => w.body as Record<string, unknown>);
  expect(first!.idempotency_key).toMatch(UUID);
  expect(second).toEqual(first);
  expect(first).toEqual({
    expected_version: 4,
    idempotency_key: first!.idempotency_key,
    project: {
      client_id: "c-fresh",
      name: "Site",
      type: "tm",
      bill_by: "project",
      hourly_rate_minor: 15000,
      fee_minor: null,
      budget_by: "task_hours",
      budget_amount: null,
      budget_is_monthly: true,
      over_budget_pct: 80,
    },
    activities: [
      { task_id: "t-design", name: "Design", phase_id: null, billable: true, hourly_rate_minor: 9550, budget_amount: 27000 },
      { task_id: "t-design", name: "Design", phase_id: "ph-a", billable: false, hourly_rate_minor: 12000, budget_amount: null },
    ],
    project_manager_id: "u-bo",
  });
  // The list (and its clients) reload after the create.
  await waitFor(() => expect(served.projectQueries).toHaveLength(2));
});

test("a template that needs no manager sends none, and without templates there is no Start from choice", async () => {
  const served = serveProjects({ templates: [SHARED] });
  recordWrites(served, "post", "/project-templates/tpl-shared/instantiate", () => HttpResponse.json(testProject({ id: "new-2", name: "Support" }), { status: 201 }));
  const user = userEvent.setup();
  renderProjectsPage();
  const dialog = await openDialog(user);
  await user.selectOptions(await within(dialog).findByLabelText("Start from"), "Retainer");
  expect(within(dialog).queryByLabelText("Project manager")).not.toBeInTheDocument();
  await user.selectOptions(within(dialog).getByLabelText("Client"), "Acme");
  await user.type(within(dialog).getByLabelText("Project name"), "Support");
  await user.click(within(dialog).getByRole("button", { name: "Create project" }));
  await waitFor(() => expect(served.writes).toHaveLength(1));
  expect(served.writes[0]!.body).toMatchObject({ project_manager_id: null, project: { client_id: "c-acme", name: "Support" } });

  server.use(http.get(`${API}/project-templates`, () => HttpResponse.json([])));
  await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());
  const again = await openDialog(user);
  await waitFor(() => expect(within(again).getByLabelText("Project hourly rate (AUD)")).toBeInTheDocument());
  expect(within(again).queryByLabelText("Start from")).not.toBeInTheDocument();
});

test("a template changed meanwhile is refused: its current values are filled in and the next attempt names its new version", async () => {
  let version = 4;
  const served = serveProjects();
  server.use(
    http.get(`${API}/project-templates`, () =>
      HttpResponse.json([{ ...WEBSITE, currentVersion: version, definition: { ...WEBSITE.definition, project: { ...WEBSITE.definition.project, hourly_rate_minor: version * 5000 } } }]),
    ),
  );
  recordWrites(served, "post", "/project-templates/tpl-web/instantiate", (attempt) => {
    if (attempt > 1) return HttpResponse.json(testProject({ id: "new-3", name: "Site" }), { status: 201 });
    version = 5;
    return HttpResponse.json({ error: "template version changed" }, { status: 409 });
  });
  const user = userEvent.setup();
  renderProjectsPage();
  const dialog = await openDialog(user);
  await user.selectOptions(await within(dialog).findByLabelText("Start from"), "tpl-web");
  expect(within(dialog).getByLabelText("Project hourly rate (AUD)")).toHaveValue("200.00");
  await user.selectOptions(within(dialog).getByLabelText("Client"), "Globex");
  await user.type(within(dialog).getByLabelText("Project name"), "Site");
  await user.selectOptions(within(dialog).getByLabelText("Project manager"), "Ada Lane");
  await user.click(within(dialog).getByRole("button", { name: "Create project" }));

  expect(await within(dialog).findByRole("alert")).toHaveTextContent(
    "This template was changed since it was opened. Its current values are filled in: review them and create the project again.",
  );
  expect(within(dialog).getByLabelText("Project hourly rate (AUD)")).toHaveValue("250.00");
  expect(within(dialog).getByLabelText("Project name")).toHaveValue("Site");
  expect(within(dialog).getByLabelText("Project manager")).toHaveValue("u-ada");

  await user.click(within(dialog).getByRole("button", { name: "Create project" }));
  await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());
  const [first, second] = served.writes.map((w) => w.body as Record<string, unknown>);
  expect([first!.expected_version, second!.expected_version]).toEqual([4, 5]);
  expect(second!.project).toMatchObject({ hourly_rate_minor: 25000, client_id: "c-globex" });
  // The refusal created nothing, so the corrected request is a submission of its own.
  expect(second!.idempotency_key).toMatch(UUID);
  expect(second!.idempotency_key).not.toBe(first!.idempotency_key);
});

import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { MemoryRouter, useLocation } from "react-router";
import { resetOrgSettingsCache } from "../../lib/org/orgSettingsCache";
import { clearSession } from "../../lib/session/session";
import type { ProjectTemplate } from "../../lib/templates/template";
import { orgSettings } from "../../test/features";
import { signIn } from "../../test/fixtures";
import { API, server, setupMswServer } from "../../test/msw";
import { SaveAsTemplateDialog } from "./SaveAsTemplateDialog";
import TemplatesPage from "./TemplatesPage";

setupMswServer();

beforeEach(() => {
  clearSession();
  localStorage.clear();
  resetOrgSettingsCache();
});

const CATALOG = [
  { id: "ph-a", name: "Analysis", sortOrder: 0, archivedAt: null },
  { id: "ph-b", name: "Build", sortOrder: 1, archivedAt: null },
  { id: "ph-b2", name: "build", sortOrder: 2, archivedAt: null },
  { id: "ph-c", name: "Close", sortOrder: 3, archivedAt: null },
];

const ACTIVITIES = [
  { id: "t-design", name: "Design", archivedAt: null, entryTypeId: "e-1", entryTypeBillable: true, defaultBillable: true, defaultHourlyRateMinor: 15000 },
  { id: "t-admin", name: "Admin", archivedAt: null, entryTypeId: "e-2", entryTypeBillable: false, defaultBillable: true, defaultHourlyRateMinor: null },
];

function template(overrides: Partial<ProjectTemplate> = {}): ProjectTemplate {
  return {
    id: "tpl-1",
    name: "Retainer",
    description: "Monthly support",
    visibility: "shared",
    lastUsedAt: null,
    currentVersion: 1,
    definition: {
      schema_version: 1,
      project: {
        type: "tm",
        bill_by: "project",
        hourly_rate_minor: 15000,
        fee_minor: null,
        budget_by: "project_hours",
        budget_amount: 36000,
        budget_is_monthly: true,
        over_budget_pct: 80,
        notes: null,
      },
      phases: [],
      activities: [],
      require_project_manager: false,
    },
    ...overrides,
  };
}

interface Served {
  lists: number;
  posts: unknown[];
  deletes: string[];
}

function serve(templates: ProjectTemplate[] = [template()], { refuse = false } = {}): Served {
  const served: Served = { lists: 0, posts: [], deletes: [] };
  let stored = [...templates];
  server.use(
    http.get(`${API}/project-templates`, () => {
      served.lists += 1;
      return HttpResponse.json(stored);
    }),
    http.get(`${API}/phases/catalog`, () => HttpResponse.json(CATALOG)),
    http.get(`${API}/orgs/me`, () => HttpResponse.json(orgSettings({ defaultCurrency: "NZD" }))),
    http.get(`${API}/tasks`, () => HttpResponse.json(ACTIVITIES)),
    http.post(`${API}/project-templates`, async ({ request }) => {
      const body = (await request.json()) as Omit<ProjectTemplate, "id" | "lastUsedAt" | "currentVersion">;
      served.posts.push(body);
      if (refuse) return HttpResponse.json({ error: "Sharing needs an admin or manager" }, { status: 403 });
      const created = { ...body, id: `tpl-${stored.length + 1}`, lastUsedAt: null, currentVersion: 1 } as ProjectTemplate;
      stored = [...stored, created];
      return HttpResponse.json(created, { status: 201 });
    }),
    http.delete(`${API}/project-templates/:id`, ({ params }) => {
      served.deletes.push(String(params.id));
      if (refuse) return HttpResponse.json({}, { status: 500 });
      stored = stored.filter((t) => t.id !== params.id);
      return new HttpResponse(null, { status: 204 });
    }),
  );
  return served;
}

function Where() {
  const location = useLocation();
  return <output data-testid="where">{location.pathname + location.search}</output>;
}

function renderPage(path = "/settings/project-templates") {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <TemplatesPage />
      <Where />
    </MemoryRouter>,
  );
}

const builder = () => screen.getByRole("region", { name: "Build a template from scratch" });

test.each([
  ["member", ["Only me"]],
  ["manager", ["Only me", "Everyone in the organisation"]],
  ["admin", ["Only me", "Everyone in the organisation"]],
] as const)("a %s's visibility picker offers %j", async (role, options) => {
  signIn("t", { role });
  serve();
  renderPage("/settings/project-templates?new=1");
  const picker = await within(await screen.findByRole("region", { name: "Build a template from scratch" })).findByLabelText("Who can use this template?");
  expect(within(picker).getAllByRole("option").map((o) => o.textContent)).toEqual(options);
  expect(picker).toHaveValue("personal");
  expect(screen.getByText("Only you can see and use it.")).toBeInTheDocument();
});

test("a manager builds a template: phases in ticking order, per-phase activity rows, hours converted; the list reloads", { timeout: 60_000 }, async () => {
  signIn("t", { role: "manager" });
  const served = serve([]);
  const user = userEvent.setup();
  renderPage();

  expect(await screen.findByText("No project templates yet")).toBeInTheDocument();
  await user.click(screen.getAllByRole("button", { name: "+ New template" })[0]!);
  expect(screen.getByTestId("where")).toHaveTextContent("/settings/project-templates?new=1");
  const form = builder();
  expect(within(form).getByLabelText("Project type")).toHaveValue("fixed");

  // Two catalog phases whose names differ only in case are one choice.
  expect(within(form).getAllByRole("checkbox", { name: /^build$/i })).toHaveLength(1);
  await user.click(within(form).getByRole("checkbox", { name: "Close" }));
  await user.click(within(form).getByRole("checkbox", { name: "Analysis" }));
  expect(within(form).getByText("Phase order: Close, Analysis")).toBeInTheDocument();

  await user.type(within(form).getByLabelText("Template name"), "  Website build ");
  // Money is in the organisation's currency.
  expect(await within(form).findByLabelText("Fixed fee (NZD)")).toBeInTheDocument();
  await user.selectOptions(within(form).getByLabelText("Budget by"), "Project fees");
  expect(within(form).getByLabelText("Budget (NZD)")).toBeInTheDocument();
  await user.selectOptions(within(form).getByLabelText("Budget by"), "Activity fees");
  expect(within(within(form).getByRole("group", { name: "Activities" })).getByLabelText("Budget (NZD)")).toBeInTheDocument();
  await user.selectOptions(within(form).getByLabelText("Budget by"), "Activity hours");
  // Activity kinds have no project-wide amount, only the activity row's.
  expect(within(within(form).getByRole("group", { name: "Billing and budget defaults" })).queryByLabelText(/^Budget \(/)).not.toBeInTheDocument();
  expect(within(within(form).getByRole("group", { name: "Activities" })).getByLabelText("Budget (hours)")).toBeInTheDocument();
  await user.selectOptions(within(form).getByLabelText("Budget by"), "Person hours");
  expect(within(form).queryByLabelText(/^Budget \(/)).not.toBeInTheDocument();
  await user.selectOptions(within(form).getByLabelText("Budget by"), "Activity hours");

  await user.click(within(form).getByRole("button", { name: "Add activity" }));
  expect(within(form).getByRole("alert")).toHaveTextContent("Choose an activity to add");

  await user.selectOptions(within(form).getByLabelText("Activity"), "Design");
  expect(within(form).getByLabelText("Rate (NZD)")).toHaveValue(150);
  expect(within(form).getByRole("checkbox", { name: "Billable" })).toBeChecked();
  await user.type(within(form).getByLabelText("Budget (hours)"), "7.5");
  await user.click(within(form).getByRole("button", { name: "Add activity" }));
  expect(within(form).queryByRole("alert")).not.toBeInTheDocument();
  // The same activity for no phase again is offered as already added.
  expect(within(form).getByRole("option", { name: "Design (already added)" })).toBeDisabled();

  await user.selectOptions(within(form).getByLabelText("Phase"), "Analysis");
  await user.selectOptions(within(form).getByLabelText("Activity"), "Design");
  await user.click(within(form).getByRole("button", { name: "Add activity" }));
  await user.selectOptions(within(form).getByLabelText("Activity"), "Admin");
  expect(within(form).getByRole("checkbox", { name: "Billable" })).not.toBeChecked();
  await user.click(within(form).getByRole("button", { name: "Add activity" }));
  const rows = within(within(form).getByRole("table")).getAllByRole("row").slice(1);
  expect(rows.map((r) => Array.from(r.querySelectorAll("td")).slice(0, 5).map((c) => c.textContent))).toEqual([
    ["Design", "No phase", "Yes", "150", "7.5"],
    ["Design", "Analysis", "Yes", "150", "—"],
    ["Admin", "Analysis", "No", "—", "—"],
  ]);

  await user.click(within(form).getByRole("checkbox", { name: "Ask for a project manager when this template is used" }));
  await user.click(within(form).getByRole("button", { name: "Save template" }));

  await waitFor(() => expect(screen.queryByRole("region", { name: "Build a template from scratch" })).not.toBeInTheDocument());
  expect(screen.getByTestId("where")).toHaveTextContent(/^\/settings\/project-templates$/);
  expect(served.posts).toEqual([
    {
      name: "Website build",
      description: null,
      visibility: "personal",
      definition: {
        schema_version: 1,
        project: {
          type: "fixed",
          bill_by: "project",
          hourly_rate_minor: null,
          fee_minor: null,
          budget_by: "task_hours",
          budget_amount: null,
          budget_is_monthly: false,
          over_budget_pct: null,
          notes: null,
        },
        phases: [
          { phase_id: "ph-c", name: "Close", sort_order: 0 },
          { phase_id: "ph-a", name: "Analysis", sort_order: 1 },
        ],
        activities: [
          { task_id: "t-design", name: "Design", phase_id: null, billable: true, hourly_rate_minor: 15000, budget_amount: 27000 },
          { task_id: "t-design", name: "Design", phase_id: "ph-a", billable: true, hourly_rate_minor: 15000, budget_amount: null },
          { task_id: "t-admin", name: "Admin", phase_id: "ph-a", billable: false, hourly_rate_minor: null, budget_amount: null },
        ],
        require_project_manager: true,
      },
    },
  ]);
  const row = (await screen.findByText("Website build")).closest("tr")!;
  expect(within(row).getByText("2 phases · 2 activities · task hours")).toBeInTheDocument();
  expect(within(row).getByText("Only me")).toBeInTheDocument();
  expect(within(row).getByText("Never")).toBeInTheDocument();
});

test("unticking a phase takes its activity rows with it", async () => {
  signIn("t", { role: "manager" });
  serve();
  const user = userEvent.setup();
  renderPage("/settings/project-templates?new=1");
  const form = await screen.findByRole("region", { name: "Build a template from scratch" });
  await user.click(await within(form).findByRole("checkbox", { name: "Analysis" }));
  await user.selectOptions(within(form).getByLabelText("Phase"), "Analysis");
  await user.selectOptions(within(form).getByLabelText("Activity"), "Design");
  await user.click(within(form).getByRole("button", { name: "Add activity" }));
  expect(within(form).getByRole("table")).toHaveTextContent("Analysis");
  await user.click(within(form).getByRole("checkbox", { name: "Analysis" }));
  expect(within(form).getByText("No activities added yet.")).toBeInTheDocument();
  expect(within(form).getByLabelText("Phase")).toHaveValue("");
});

test("a refused save keeps the builder and says so; the name is checked first", async () => {
  signIn("t", { role: "manager" });
  const served = serve([], { refuse: true });
  const user = userEvent.setup();
  renderPage("/settings/project-templates?new=1");
  const form = await screen.findByRole("region", { name: "Build a template from scratch" });
  await user.click(await within(form).findByRole("button", { name: "Save template" }));
  expect(within(form).getByRole("alert")).toHaveTextContent("Template name is required");
  expect(served.posts).toHaveLength(0);
  await user.type(within(form).getByLabelText("Template name"), "Site");
  await user.click(within(form).getByRole("button", { name: "Save template" }));
  expect(await within(form).findByText("Sharing needs an admin or manager")).toBeInTheDocument();
  expect(within(form).getByLabelText("Template name")).toHaveValue("Site");
});

test("archiving asks first, then removes the template", async () => {
  signIn("t", { role: "manager" });
  const served = serve([template(), template({ id: "tpl-2", name: "Audit", visibility: "personal", lastUsedAt: "2026-02-10T03:00:00Z" })]);
  const user = userEvent.setup();
  renderPage();
  const row = (await screen.findByText("Retainer")).closest("tr")!;
  expect(within(row).getByText("Everyone")).toBeInTheDocument();
  expect(within(row).getByText("0 phases · 0 activities · project hours")).toBeInTheDocument();
  await user.click(within(row).getByRole("button", { name: "Archive Retainer" }));
  const confirm = screen.getByRole("alertdialog", { name: "Archive template “Retainer”?" });
  await user.click(within(confirm).getByRole("button", { name: "Archive" }));
  await waitFor(() => expect(screen.queryByText("Retainer")).not.toBeInTheDocument());
  expect(served.deletes).toEqual(["tpl-1"]);
  expect(screen.getByText("Audit")).toBeInTheDocument();
});

test("a member may archive their personal templates but not shared ones", async () => {
  signIn("t", { role: "member" });
  serve([template(), template({ id: "tpl-2", name: "Audit", visibility: "personal" })]);
  renderPage();
  expect(await screen.findByRole("button", { name: "Archive Audit" })).toBeInTheDocument();
  expect(screen.queryByRole("button", { name: "Archive Retainer" })).not.toBeInTheDocument();
});

test("a failed load says so", async () => {
  signIn("t", { role: "manager" });
  serve();
  server.use(http.get(`${API}/tasks`, () => HttpResponse.json({}, { status: 500 })));
  renderPage();
  expect(await screen.findByText("Failed to load project templates")).toBeInTheDocument();
});

describe("saving a project as a template", () => {
  function renderDialog(canShare: boolean) {
    const done = { saved: 0, closed: 0 };
    render(
      <SaveAsTemplateDialog
        project={{ id: "p-1", name: "Website redesign" }}
        canShare={canShare}
        onClose={() => (done.closed += 1)}
        onSaved={() => (done.saved += 1)}
      />,
    );
    return done;
  }

  test("sends the name, description and visibility; an empty name is refused first", async () => {
    signIn("t", { role: "manager" });
    const bodies: unknown[] = [];
    server.use(
      http.post(`${API}/project-templates/from-project/:id`, async ({ request, params }) => {
        bodies.push({ id: params.id, body: await request.json() });
        return HttpResponse.json(template({ id: "tpl-9" }), { status: 201 });
      }),
    );
    const user = userEvent.setup();
    const done = renderDialog(true);
    const dialog = screen.getByRole("dialog", { name: "Save project as template" });
    expect(dialog).toHaveAccessibleDescription(
      "Billing, budgets, phases and activity allocations will be included. Client, dates, people and project history will not be copied.",
    );
    const name = within(dialog).getByLabelText("Template name");
    expect(name).toHaveValue("Website redesign template");
    await user.clear(name);
    await user.click(within(dialog).getByRole("button", { name: "Save template" }));
    expect(within(dialog).getByRole("alert")).toHaveTextContent("Template name is required");
    await user.type(name, "Web build ");
    await user.type(within(dialog).getByLabelText("Description"), "For agency sites");
    await user.selectOptions(within(dialog).getByLabelText("Who can use this template?"), "Everyone in the organisation");
    await user.click(within(dialog).getByRole("button", { name: "Save template" }));
    await waitFor(() => expect(done.saved).toBe(1));
    expect(bodies).toEqual([{ id: "p-1", body: { name: "Web build", description: "For agency sites", visibility: "shared" } }]);
  });

  test("a failure keeps the dialog open with its message", async () => {
    signIn("t", { role: "member" });
    server.use(http.post(`${API}/project-templates/from-project/:id`, () => HttpResponse.json({}, { status: 500 })));
    const user = userEvent.setup();
    const done = renderDialog(false);
    const dialog = screen.getByRole("dialog", { name: "Save project as template" });
    expect(within(within(dialog).getByLabelText("Who can use this template?")).getAllByRole("option")).toHaveLength(1);
    await user.click(within(dialog).getByRole("button", { name: "Save template" }));
    expect(await within(dialog).findByText("Failed to save template")).toBeInTheDocument();
    expect(within(dialog).getByRole("button", { name: "Save template" })).toBeEnabled();
    expect(done.saved).toBe(0);
  });
});

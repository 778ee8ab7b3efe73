import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import ProjectDashboardPage from "./ProjectDashboardPage";
import { OrgFeatureProvider } from "../../../lib/org/OrgFeatureProvider";
import { resetOrgSettingsCache } from "../../../lib/org/orgSettingsCache";
import { clearSession } from "../../../lib/session/session";
import { notifyTimeEntriesChanged } from "../../../lib/timeEntriesSignal";
import type { ProjectDashboard } from "../../../lib/projects/dashboardApi";
import type { Project } from "../../../lib/projects/project";
import { API, server, setupMswServer } from "../../../test/msw";
import { signIn } from "../../../test/fixtures";
import { featureSettings, orgSettings } from "../../../test/features";
import { OPEN_GLOBAL_ADD_TIME_EVENT } from "../../../components/layout/openGlobalAddTime";
import { PROJECT_ID, dashboardAnswer, entry } from "./dashboardFixture";

setupMswServer();

interface Sent {
  method: string;
  path: string;
  body: unknown;
}

interface Setup {
  dashboard?: ProjectDashboard;
  project?: Partial<Project>;
  org?: Record<string, unknown>;
  off?: string[];
  taskAssignments?: unknown[];
  userAssignments?: unknown[];
}

/** The Service as the dashboard reads and writes it; records every write. */
function serve({ dashboard, project = {}, org = {}, off = ["companion_pet"], taskAssignments = [], userAssignments = [] }: Setup = {}) {
  const sent: Sent[] = [];
  const loads = { dashboard: 0 };
  let answer = dashboard ?? dashboardAnswer({}, project);
  const record = async (request: Request) => {
    const text = await request.text();
    sent.push({ method: request.method, path: new URL(request.url).pathname.replace("/api", ""), body: text ? JSON.parse(text) : undefined });
  };
  server.use(
    http.get(`${API}/orgs/me/features`, () => HttpResponse.json(featureSettings(off))),
    http.get(`${API}/orgs/me`, () => HttpResponse.json(orgSettings(org))),
    http.get(`${API}/projects/:id/dashboard`, ({ params }) => {
      loads.dashboard += 1;
      return params.id === PROJECT_ID ? HttpResponse.json(answer) : HttpResponse.json({ error: "Project not found" }, { status: 404 });
    }),
    http.patch(`${API}/projects/:id`, async ({ request }) => {
      await record(request);
      const body = sent[sent.length - 1]!.body as Record<string, unknown>;
      answer = { ...answer, project: { ...answer.project, hourlyRateMinor: (body.hourly_rate_minor as number | null) ?? answer.project.hourlyRateMinor } };
      return HttpResponse.json(answer.project);
    }),
    http.get(`${API}/projects/:id/task-assignments`, () => HttpResponse.json(taskAssignments)),
    http.get(`${API}/projects/:id/user-assignments`, () => HttpResponse.json(userAssignments)),
    http.get(`${API}/projects/:id/phases`, () => HttpResponse.json([{ id: "ph1", projectId: PROJECT_ID, name: "Build", sortOrder: 0 }])),
    // The phases card on the work tab reads the catalog and the project's pricing scopes.
    http.get(`${API}/phases/catalog`, () => HttpResponse.json([{ id: "ph1", name: "Build", sortOrder: 0, archivedAt: null }])),
    http.get(`${API}/projects/:id/commercial-scopes`, () => HttpResponse.json([])),
    // The budget tab's invoice plans card.
    http.get(`${API}/projects/:id/invoice-plans`, () => HttpResponse.json([])),
    http.get(`${API}/tasks`, () =>
      HttpResponse.json([
        { id: "t1", name: "Design", archivedAt: null },
        { id: "t2", name: "Review", archivedAt: null },
        { id: "t3", name: "Old", archivedAt: "2026-01-01T00:00:00Z" },
      ]),
    ),
    http.get(`${API}/members`, () =>
      HttpResponse.json([
        { userId: "u2", name: "Bea Quinn", status: "active" },
        { userId: "u3", name: "Cal Ortiz", status: "active" },
      ]),
    ),
    http.post(`${API}/projects/:id/task-assignments`, async ({ request }) => {
      await record(request);
      const body = sent[sent.length - 1]!.body as Record<string, unknown>;
      return HttpResponse.json({ id: "ta-new", projectId: PROJECT_ID, phaseId: body.phase_id, taskId: body.task_id, billable: body.billable, hourlyRateMinor: body.hourly_rate_minor, budgetAmount: body.budget_amount ?? null, isActive: true }, { status: 201 });
    }),
    http.patch(`${API}/task-assignments/:id`, async ({ request, params }) => {
      await record(request);
      const body = sent[sent.length - 1]!.body as Record<string, unknown>;
      return HttpResponse.json({ id: params.id, projectId: PROJECT_ID, phaseId: body.phase_id ?? null, taskId: "t1", billable: body.billable, hourlyRateMinor: body.hourly_rate_minor, budgetAmount: body.budget_amount ?? null, isActive: true });
    }),
    http.delete(`${API}/task-assignments/:id`, async ({ request }) => {
      await record(request);
      return new HttpResponse(null, { status: 204 });
    }),
    http.post(`${API}/projects/:id/user-assignments`, async ({ request }) => {
      await record(request);
      const body = sent[sent.length - 1]!.body as Record<string, unknown>;
      return HttpResponse.json(
        { id: "ua-new", projectId: PROJECT_ID, userId: body.user_id, isProjectManager: body.is_project_manager, useDefaultRates: body.use_default_rates, hourlyRateMinor: body.hourly_rate_minor, costRateMinor: body.cost_rate_minor ?? null, budgetAmount: body.budget_amount ?? null, isActive: true },
        { status: 201 },
      );
    }),
    http.patch(`${API}/user-assignments/:id`, async ({ request, params }) => {
      await record(request);
      const body = sent[sent.length - 1]!.body as Record<string, unknown>;
      return HttpResponse.json({ id: params.id, projectId: PROJECT_ID, userId: "u2", isProjectManager: body.is_project_manager, useDefaultRates: body.use_default_rates, hourlyRateMinor: body.hourly_rate_minor, costRateMinor: body.cost_rate_minor ?? null, budgetAmount: body.budget_amount ?? null, isActive: true });
    }),
    http.delete(`${API}/user-assignments/:id`, async ({ request }) => {
      await record(request);
      return new HttpResponse(null, { status: 204 });
    }),
  );
  return { sent, loads, setAnswer: (next: ProjectDashboard) => (answer = next) };
}

function Location() {
  const location = useLocation();
  return <output data-testid="location">{location.pathname + location.search}</output>;
}

function renderPage(path = `/projects/${PROJECT_ID}`) {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <OrgFeatureProvider>
        <Routes>
          <Route path="/projects/:id" element={<ProjectDashboardPage />} />
          <Route path="/day" element={<p>Day view</p>} />
        </Routes>
        <Location />
      </OrgFeatureProvider>
    </MemoryRouter>,
  );
}

const location = () => screen.getByTestId("location").textContent;

beforeEach(() => {
  clearSession();
  resetOrgSettingsCache();
});

describe("header and tabs", () => {
  test("shows the project, its client and code, the badge, and Budget used in the warning tone", async () => {
    signIn("t", { role: "manager" });
    serve();
    renderPage();
    expect(screen.getByRole("status", { name: "Loading" })).toBeInTheDocument();
    expect(await screen.findByRole("heading", { name: /Website redesign/ })).toBeInTheDocument();
    expect(screen.getByText("Acme · WEB")).toBeInTheDocument();
    expect(screen.getByText("Active")).toBeInTheDocument();
    await waitFor(() => expect(document.title).toBe("Website redesign · Project · Velmora Time"));
    const used = screen.getByText("Budget used").closest(".project-kpi")!;
    expect(used).toHaveClass("project-kpi--warning");
    expect(within(used as HTMLElement).getByText("80%")).toBeInTheDocument();
    expect(within(used as HTMLElement).getByText("2.0h left")).toBeInTheDocument();
  });

  test("a manager saves the project as a template from the header; a member has no such action", async () => {
    signIn("t", { role: "manager" });
    serve();
    const posted: unknown[] = [];
    server.use(
      http.post(`${API}/project-templates/from-project/:id`, async ({ request, params }) => {
        posted.push({ id: params.id, body: await request.json() });
        return HttpResponse.json(
          {
            id: "tpl-1",
            name: "Website redesign template",
            description: null,
            visibility: "personal",
            lastUsedAt: null,
            currentVersion: 1,
            definition: {
              schema_version: 1,
              project: { type: "tm", bill_by: "project", hourly_rate_minor: 15000, fee_minor: null, budget_by: "none", budget_amount: null, budget_is_monthly: false, over_budget_pct: null, notes: null },
              phases: [],
              activities: [],
              require_project_manager: false,
            },
          },
          { status: 201 },
        );
      }),
    );
    const user = userEvent.setup();
    const { unmount } = renderPage();
    await user.click(await screen.findByRole("button", { name: "Save as template" }));
    const dialog = screen.getByRole("dialog", { name: "Save project as template" });
    await user.click(within(dialog).getByRole("button", { name: "Save template" }));
    expect(await screen.findByText("Template saved.")).toBeInTheDocument();
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(posted).toEqual([{ id: PROJECT_ID, body: { name: "Website redesign template", description: null, visibility: "personal" } }]);
    unmount();

    clearSession();
    signIn("t", { role: "member" });
    renderPage();
    await screen.findByRole("heading", { name: /Website redesign/ });
    expect(screen.queryByRole("button", { name: "Save as template" })).not.toBeInTheDocument();
  });

  test("a failed first load says so instead of loading forever", async () => {
    signIn("t", { role: "manager" });
    serve();
    server.use(http.get(`${API}/projects/:id/dashboard`, () => HttpResponse.json({}, { status: 500 })));
    renderPage();
    expect(await screen.findByRole("alert")).toHaveTextContent("Failed to load project dashboard");
    expect(screen.queryByRole("status", { name: "Loading" })).not.toBeInTheDocument();
  });

  test("an unknown project reads Project not found.", async () => {
    signIn("t", { role: "manager" });
    serve();
    renderPage("/projects/nope");
    expect(await screen.findByText("Project not found.")).toBeInTheDocument();
  });

  test.each([
    [[], ["Overview", "Time", "Budget & billing", "Team", "Activities", "Invoices & expenses", "Smartsheet"]],
    [["budgets"], ["Overview", "Time", "Billing setup", "Team", "Activities", "Invoices & expenses", "Smartsheet"]],
    [["invoices", "expenses", "smartsheet"], ["Overview", "Time", "Budget", "Team", "Activities"]],
    [["invoices", "budgets", "project_phases", "expenses", "smartsheet"], ["Overview", "Time", "Team", "Activities"]],
  ])("with %j off the tabs are %j", async (off, labels) => {
    signIn("t", { role: "manager" });
    serve({ off: [...off, "companion_pet", "project_phases"] });
    renderPage();
    await screen.findByRole("heading", { name: /Website redesign/ });
    await waitFor(() => expect(screen.getAllByRole("tab").map((tab) => tab.textContent)).toEqual(labels));
  });

  test("the section query picks the tab, a hidden one falls back to the overview, and choosing a tab writes it", async () => {
    signIn("t", { role: "manager" });
    serve({ off: ["companion_pet", "invoices", "expenses"] });
    const user = userEvent.setup();
    renderPage(`/projects/${PROJECT_ID}?section=invoices`);
    await screen.findByRole("heading", { name: /Website redesign/ });
    await waitFor(() => expect(screen.getByRole("tab", { name: "Overview" })).toHaveAttribute("aria-selected", "true"));
    await user.click(screen.getByRole("tab", { name: "Team" }));
    expect(location()).toBe(`/projects/${PROJECT_ID}?section=team`);
    await user.click(screen.getByRole("tab", { name: "Overview" }));
    expect(location()).toBe(`/projects/${PROJECT_ID}`);
  });

  test("the header's Add time asks the frame for the add-entry dialog; a Team row's Add time goes to the Day view", async () => {
    signIn("t", { role: "manager" });
    serve();
    const user = userEvent.setup();
    const asked: unknown[] = [];
    const listener = (event: Event) => asked.push((event as CustomEvent).detail);
    window.addEventListener(OPEN_GLOBAL_ADD_TIME_EVENT, listener);
    renderPage(`/projects/${PROJECT_ID}?section=team`);
    await screen.findByRole("heading", { name: "Active members" });
    await user.click(screen.getAllByRole("button", { name: "Add time" })[0]!);
    window.removeEventListener(OPEN_GLOBAL_ADD_TIME_EVENT, listener);
    expect(asked).toEqual([{ projectId: PROJECT_ID }]);
    await user.click(within(screen.getByRole("table", { name: "" }).closest("section") ?? document.body).getAllByRole("link", { name: "Add time" }).at(-1)!);
    expect(location()).toBe(`/day?addProject=${PROJECT_ID}`);
  });

  test("a change to time entries reloads the dashboard, and a failed reload keeps what is shown", async () => {
    signIn("t", { role: "manager" });
    const service = serve({ off: ["companion_pet", "smartsheet"] });
    renderPage();
    await screen.findByRole("heading", { name: /Website redesign/ });
    await waitFor(() => expect(screen.queryByRole("tab", { name: "Smartsheet" })).not.toBeInTheDocument());
    service.setAnswer(dashboardAnswer({ totals: { ...dashboardAnswer().totals, totalSeconds: 10 * 3600 } }));
    act(() => notifyTimeEntriesChanged());
    expect(await screen.findByText("10.0h")).toBeInTheDocument();
    // One load on opening (the switches arriving later start none) and one for the change.
    expect(service.loads.dashboard).toBe(2);
    server.use(http.get(`${API}/projects/:id/dashboard`, () => HttpResponse.json({ error: "Database unavailable" }, { status: 500 })));
    act(() => notifyTimeEntriesChanged());
    expect(await screen.findByRole("alert")).toHaveTextContent("Database unavailable");
    expect(screen.getByText("10.0h")).toBeInTheDocument();
  });
});

describe("time tab", () => {
  const many = Array.from({ length: 30 }, (_, i) => entry(`e${String(i).padStart(2, "0")}`, { spentDate: `2026-03-${String((i % 7) + 2).padStart(2, "0")}`, notes: i === 3 ? "Kick-off" : null }));

  test("selects the latest bucket with time, draws one page of rows and pages on", async () => {
    signIn("t", { role: "manager" });
    const histogram = [
      { start: "2026-03-02", end: "2026-03-08", seconds: 30 * 3600, invoicedSeconds: 0, uninvoicedSeconds: 30 * 3600, entries: many },
      { start: "2026-03-09", end: "2026-03-15", seconds: 0, invoicedSeconds: 0, uninvoicedSeconds: 0, entries: [] },
    ];
    serve({ dashboard: dashboardAnswer({ histogram }) });
    const user = userEvent.setup();
    renderPage(`/projects/${PROJECT_ID}?section=time`);
    const bars = await screen.findAllByRole("button", { name: /^2026-03-/ });
    expect(bars[0]).toHaveAttribute("aria-pressed", "true");
    expect(bars[1]).toHaveAttribute("aria-pressed", "false");
    expect(screen.getByText("30 filtered entries · 30.0h")).toBeInTheDocument();
    expect(screen.getByText("Showing 1–25 of 30 filtered entries")).toBeInTheDocument();
    const table = screen.getByRole("table");
    expect(within(table).getAllByRole("row")).toHaveLength(26);
    await user.click(screen.getByRole("button", { name: "Next" }));
    expect(screen.getByText("Showing 26–30 of 30 filtered entries")).toBeInTheDocument();
    await user.type(screen.getByPlaceholderText("Member, activity, work item, notes…"), "kick");
    expect(screen.getByText("Showing 1–1 of 1 filtered entries")).toBeInTheDocument();
    await user.click(bars[1]!);
    expect(screen.getByText("No time entries match the selected filters.")).toBeInTheDocument();
  });

  test("clicking a member on the Team tab opens the Time tab filtered to them across all buckets", async () => {
    signIn("t", { role: "manager" });
    const histogram = [
      { start: "2026-03-02", end: "2026-03-08", seconds: 7200, invoicedSeconds: 0, uninvoicedSeconds: 7200, entries: [entry("a"), entry("b", { userId: "u2", userName: "Bea Quinn" })] },
      { start: "2026-03-09", end: "2026-03-15", seconds: 3600, invoicedSeconds: 0, uninvoicedSeconds: 3600, entries: [entry("c", { userId: "u2", userName: "Bea Quinn", spentDate: "2026-03-10" })] },
    ];
    const members = [...dashboardAnswer().members, { userId: "u2", name: "Bea Quinn", email: null, role: "member", isProjectManager: false, last7Seconds: 0, totalSeconds: 7200, budgetAmount: null, spentMinor: null }];
    serve({ dashboard: dashboardAnswer({ histogram, members }) });
    const user = userEvent.setup();
    renderPage(`/projects/${PROJECT_ID}?section=team`);
    await user.click(await screen.findByRole("button", { name: "Bea Quinn" }));
    expect(location()).toBe(`/projects/${PROJECT_ID}?section=time`);
    expect(await screen.findByText("2 filtered entries · 2.0h")).toBeInTheDocument();
    expect(screen.getAllByRole("button", { name: /^2026-03-/ }).map((bar) => bar.getAttribute("aria-pressed"))).toEqual(["false", "false"]);
  });
});

describe("project details editor", () => {
  const currencies = { currencyManagementEnabled: true, activeCurrencies: ["AUD", "NZD"], defaultCurrency: "AUD" };

  test.each([
    [
      "keeping the currency in force saves no override, blanks as null",
      { notes: "Phase one" },
      async (user: ReturnType<typeof userEvent.setup>) => {
        await user.clear(screen.getByLabelText("Code"));
        await user.clear(screen.getByLabelText("Notes"));
      },
      { name: "Website redesign", code: null, type: "tm", bill_by: "project", hourly_rate_minor: 15000, fee_minor: null, starts_on: "2026-03-01", ends_on: null, notes: null, currency_override: null },
    ],
    [
      "another currency becomes the override; rates round from the typed decimal",
      {},
      async (user: ReturnType<typeof userEvent.setup>) => {
        await user.selectOptions(screen.getByLabelText("Currency"), "NZD");
        await user.clear(screen.getByLabelText("Project hourly rate"));
        await user.type(screen.getByLabelText("Project hourly rate"), "1,234.56");
      },
      { name: "Website redesign", code: "WEB", type: "tm", bill_by: "project", hourly_rate_minor: 123456, fee_minor: null, starts_on: "2026-03-01", ends_on: null, notes: null, currency_override: "NZD" },
    ],
  ])("a manager's Save details: %s", async (_, project, edit, body) => {
    signIn("t", { role: "manager" });
    const service = serve({ project, org: currencies });
    const user = userEvent.setup();
    renderPage();
    await screen.findByLabelText("Currency");
    await edit(user);
    await user.click(screen.getByRole("button", { name: "Save details" }));
    await waitFor(() => expect(service.sent).toEqual([{ method: "PATCH", path: `/projects/${PROJECT_ID}`, body }]));
  });

  test("a manager must name the project; nothing is sent", async () => {
    signIn("t", { role: "manager" });
    const service = serve();
    const user = userEvent.setup();
    renderPage();
    await user.clear(await screen.findByLabelText("Project name"));
    await user.click(screen.getByRole("button", { name: "Save details" }));
    expect(await screen.findByText("Project name required")).toBeInTheDocument();
    expect(service.sent).toEqual([]);
  });

  test("a project manager who is a member saves only the two rate fields", async () => {
    signIn("t", { role: "member" });
    const service = serve({ project: { viewerIsPm: true } });
    const user = userEvent.setup();
    renderPage();
    const name = await screen.findByLabelText("Project name");
    expect(name).toBeDisabled();
    expect(name).toHaveAttribute("title", "Only organisation administrators and managers can edit project details.");
    await user.clear(screen.getByLabelText("Project hourly rate"));
    await user.type(screen.getByLabelText("Project hourly rate"), "160.5");
    await user.click(screen.getByRole("button", { name: "Save rates" }));
    await waitFor(() => expect(service.sent).toEqual([{ method: "PATCH", path: `/projects/${PROJECT_ID}`, body: { hourly_rate_minor: 16050, fee_minor: null } }]));
  });

  test("a member sees everything read-only, with no save button", async () => {
    signIn("t", { role: "member" });
    serve();
    renderPage();
    const rate = await screen.findByLabelText("Project hourly rate");
    expect(rate).toBeDisabled();
    expect(rate).toHaveAttribute("title", "Only organisation administrators, managers, and this project’s project manager can edit rates.");
    expect(screen.queryByRole("button", { name: /Save/ })).not.toBeInTheDocument();
  });
});

describe("activities card", () => {
  const design = { id: "ta1", projectId: PROJECT_ID, phaseId: null, taskId: "t1", billable: true, hourlyRateMinor: null, budgetAmount: null, isActive: true };

  test("adds Design for phase Build beside Design with no phase, and refuses a second Design for Build", async () => {
    signIn("t", { role: "manager" });
    const service = serve({ taskAssignments: [design], project: { budgetBy: "task_hours" } });
    const user = userEvent.setup();
    renderPage(`/projects/${PROJECT_ID}?section=work`);
    await screen.findByRole("button", { name: "Edit Design" });
    await user.click(screen.getByRole("button", { name: "+ Add activity" }));
    const form = screen.getByRole("form", { name: "Add activity" });
    await waitFor(() => expect(within(form).getByRole("option", { name: "Design (already added)" })).toBeDisabled());
    expect(within(form).queryByRole("option", { name: "Old" })).not.toBeInTheDocument();
    await user.selectOptions(within(form).getByLabelText("Phase"), "ph1");
    await user.selectOptions(within(form).getByLabelText("Activity"), "t1");
    await user.type(within(form).getByLabelText("Budget (hours)"), "12.5");
    await user.click(within(form).getByLabelText("Billable"));
    await user.click(within(form).getByRole("button", { name: "Add activity" }));
    await waitFor(() =>
      expect(service.sent).toEqual([
        { method: "POST", path: `/projects/${PROJECT_ID}/task-assignments`, body: { task_id: "t1", phase_id: "ph1", billable: false, hourly_rate_minor: null, budget_amount: 45000 } },
      ]),
    );
    expect(await screen.findAllByRole("button", { name: "Edit Design" })).toHaveLength(2);
    expect(screen.getByText("12.5h")).toBeInTheDocument();
  });

  test("edits in place and removes after asking", async () => {
    signIn("t", { role: "manager" });
    const service = serve({ taskAssignments: [design] });
    const user = userEvent.setup();
    renderPage(`/projects/${PROJECT_ID}?section=work`);
    await user.click(await screen.findByRole("button", { name: "Edit Design" }));
    const row = screen.getByRole("group", { name: "Edit Design" });
    await user.type(within(row).getByLabelText("Hourly rate (AUD)"), "99.99");
    await user.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(() => expect(service.sent.at(-1)).toEqual({ method: "PATCH", path: "/task-assignments/ta1", body: { phase_id: null, billable: true, hourly_rate_minor: 9999, budget_amount: null } }));
    await user.click(await screen.findByRole("button", { name: "Remove Design" }));
    const dialog = screen.getByRole("alertdialog", { name: "Remove Design?" });
    expect(dialog).toHaveTextContent("This activity allocation will be removed from the project. Existing time entries are retained.");
    await user.click(within(dialog).getByRole("button", { name: "Remove activity" }));
    await waitFor(() => expect(service.sent.at(-1)).toEqual({ method: "DELETE", path: "/task-assignments/ta1", body: undefined }));
    expect(await screen.findByText("No activities added yet.")).toBeInTheDocument();
  });

  test("asks for an activity before sending anything", async () => {
    signIn("t", { role: "manager" });
    const service = serve();
    const user = userEvent.setup();
    renderPage(`/projects/${PROJECT_ID}?section=work`);
    await user.click(await screen.findByRole("button", { name: "+ Add activity" }));
    await user.click(within(screen.getByRole("form", { name: "Add activity" })).getByRole("button", { name: "Add activity" }));
    expect(await screen.findByText("Activity is required")).toBeInTheDocument();
    expect(service.sent).toEqual([]);
  });
});

describe("people allocation card", () => {
  test("default rates send null rates whatever was typed, and a 40 h budget is stored as seconds and shown as 40.0h", async () => {
    signIn("t", { role: "manager" });
    const service = serve({ project: { budgetBy: "person_hours" } });
    const user = userEvent.setup();
    renderPage(`/projects/${PROJECT_ID}?section=team`);
    await user.click(await screen.findByRole("button", { name: "+ Allocate person" }));
    const form = screen.getByRole("form", { name: "Allocate person" });
    await user.click(within(form).getByRole("button", { name: "Add allocation" }));
    expect(await screen.findByText("Select a person")).toBeInTheDocument();
    await user.selectOptions(await within(form).findByLabelText("Person"), "u2");
    await user.click(within(form).getByLabelText("Use default rates"));
    await user.type(within(form).getByLabelText("Hourly rate (AUD)"), "120");
    await user.type(within(form).getByLabelText("Cost rate (AUD)"), "80");
    await user.click(within(form).getByLabelText("Use default rates"));
    await user.click(within(form).getByLabelText("Project manager"));
    await user.type(within(form).getByLabelText("Budget (hours)"), "40");
    await user.click(within(form).getByRole("button", { name: "Add allocation" }));
    await waitFor(() =>
      expect(service.sent).toEqual([
        { method: "POST", path: `/projects/${PROJECT_ID}/user-assignments`, body: { user_id: "u2", is_project_manager: true, use_default_rates: true, hourly_rate_minor: null, cost_rate_minor: null, budget_amount: 144000 } },
      ]),
    );
    const card = screen.getByRole("heading", { name: "People allocation" }).closest("section")!;
    expect(await within(card).findByText("40.0h")).toBeInTheDocument();
    expect(within(card).getByRole("columnheader", { name: "Cost rate" })).toBeInTheDocument();
  });

  test("in edit mode the rate fields are locked while default rates are on; clearing them sends project rates", async () => {
    signIn("t", { role: "manager" });
    const bea = { id: "ua1", projectId: PROJECT_ID, userId: "u2", isProjectManager: false, useDefaultRates: true, hourlyRateMinor: null, costRateMinor: null, budgetAmount: null, isActive: true };
    const service = serve({ userAssignments: [bea] });
    const user = userEvent.setup();
    renderPage(`/projects/${PROJECT_ID}?section=team`);
    await user.click(await screen.findByRole("button", { name: "Edit Bea Quinn" }));
    const row = screen.getByRole("group", { name: "Edit Bea Quinn" });
    const hourly = within(row).getByLabelText("Hourly rate (AUD)");
    expect(hourly).toBeDisabled();
    expect(hourly).toHaveAttribute("title", "This person is using their default rates. Clear “Default rates” to enter a project-specific hourly rate.");
    expect(within(row).getByLabelText("Cost rate (AUD)")).toHaveAttribute("title", "This person is using their default rates. Clear “Default rates” to enter a project-specific cost rate.");
    await user.click(within(row).getByLabelText("Default rates"));
    await user.type(hourly, "150");
    await user.type(within(row).getByLabelText("Cost rate (AUD)"), "90.5");
    await user.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(() =>
      expect(service.sent).toEqual([{ method: "PATCH", path: "/user-assignments/ua1", body: { is_project_manager: false, use_default_rates: false, hourly_rate_minor: 15000, cost_rate_minor: 9050, budget_amount: null } }]),
    );
    await user.click(await screen.findByRole("button", { name: "Remove Bea Quinn" }));
    const dialog = screen.getByRole("alertdialog", { name: "Remove Bea Quinn?" });
    expect(dialog).toHaveTextContent("This person will lose access to this project. Existing time and allocation history are retained.");
    await user.click(within(dialog).getByRole("button", { name: "Remove person" }));
    await waitFor(() => expect(service.sent.at(-1)).toEqual({ method: "DELETE", path: "/user-assignments/ua1", body: undefined }));
  });

  test("a member sees neither allocation card", async () => {
    signIn("t", { role: "member" });
    serve({ userAssignments: [], taskAssignments: [] });
    const user = userEvent.setup();
    renderPage(`/projects/${PROJECT_ID}?section=team`);
    expect(await screen.findByRole("heading", { name: "Active members" })).toBeInTheDocument();
    expect(screen.queryByRole("heading", { name: "People allocation" })).not.toBeInTheDocument();
    await user.click(screen.getByRole("tab", { name: "Phases & activities" }));
    expect(await screen.findByRole("heading", { name: "Activity summary" })).toBeInTheDocument();
    expect(screen.queryByRole("heading", { name: "Activities" })).not.toBeInTheDocument();
  });
});

describe("budget & billing", () => {
  test("a manager saves the project budget: hours as seconds, the alert, the monthly flag", async () => {
    signIn("t", { role: "manager" });
    const service = serve({ project: { budgetBy: "none", budgetAmount: null, overBudgetPct: null } });
    const user = userEvent.setup();
    renderPage(`/projects/${PROJECT_ID}?section=budget`);
    const card = (await screen.findByRole("heading", { name: "Project budget" })).closest("section")!;
    expect(within(card).getByText("No budget tracking for this project.")).toBeInTheDocument();
    await user.selectOptions(within(card).getByLabelText("Budget by"), "project_hours");
    await user.type(within(card).getByLabelText("Budget (hours)"), "12.5");
    await user.type(within(card).getByLabelText("Over-budget alert (%)"), "80");
    await user.click(within(card).getByLabelText("Monthly budget"));
    await user.click(within(card).getByRole("button", { name: "Save budget" }));
    await waitFor(() =>
      expect(service.sent).toEqual([{ method: "PATCH", path: `/projects/${PROJECT_ID}`, body: { budget_by: "project_hours", budget_amount: 45000, budget_is_monthly: true, over_budget_pct: 80 } }]),
    );
  });

  test("a member sees Save budget disabled with its reason and no phase budgets", async () => {
    signIn("t", { role: "member" });
    serve({ dashboard: dashboardAnswer({ phases: [{ id: "ph1", name: "Build", entryCount: 0, hoursSeconds: 0 }] }) });
    renderPage(`/projects/${PROJECT_ID}?section=budget`);
    const save = await screen.findByRole("button", { name: "Save budget" });
    expect(save).toBeDisabled();
    expect(save).toHaveAttribute("title", "Only organisation administrators and managers can edit the project budget.");
    expect(screen.queryByRole("heading", { name: "Phase budgets" })).not.toBeInTheDocument();
  });

  test("a project manager sets a phase's hours: an internal budget in seconds with no currency, posted to the project's client", async () => {
    signIn("t", { role: "member" });
    const scope = { scopeId: "s-build", scopeName: "Build", phaseId: "ph1", budgetId: null, measure: null, amount: null, currency: null, resetPeriod: null, warningPercent: null, usedAmount: null, remainingAmount: null, percentUsed: null, state: "unconfigured" };
    const service = serve({
      dashboard: dashboardAnswer({ phases: [{ id: "ph1", name: "Build", entryCount: 0, hoursSeconds: 0 }], commercialBudgets: [scope] }, { viewerIsPm: true }),
    });
    server.use(
      http.post(`${API}/clients/:clientId/internal-budgets`, async ({ request }) => {
        service.sent.push({ method: "POST", path: new URL(request.url).pathname.replace("/api", ""), body: await request.json() });
        return HttpResponse.json({ id: "b1" }, { status: 201 });
      }),
    );
    const user = userEvent.setup();
    renderPage(`/projects/${PROJECT_ID}?section=budget`);
    const card = (await screen.findByRole("heading", { name: "Phase budgets" })).closest("section")!;
    expect(within(card).getByText("No phase budget")).toBeInTheDocument();
    await user.click(within(card).getByRole("button", { name: "Set hours for Build" }));
    expect(within(card).getByLabelText("Alert at (%)")).toHaveValue("80");
    await user.type(within(card).getByLabelText("Budget (hours)"), "40");
    await user.click(within(card).getByRole("button", { name: "Save" }));
    await waitFor(() => expect(service.sent).toHaveLength(1));
    expect(service.sent[0]).toMatchObject({
      method: "POST",
      path: "/clients/c1/internal-budgets",
      body: { scopeId: "s-build", measure: "effort_hours", amount: 144000, currency: null, warningPercent: 80, resetPeriod: "none" },
    });
    expect(Number.isNaN(Date.parse((service.sent[0]!.body as { effectiveFrom: string }).effectiveFrom))).toBe(false);
  });
});

import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { MemoryRouter, Route, Routes } from "react-router";
import OnboardingPage from "./OnboardingPage";
import { OrgFeatureProvider } from "../../../lib/org/OrgFeatureProvider";
import { resetOrgSettingsCache } from "../../../lib/org/orgSettingsCache";
import { clearSession, getSession } from "../../../lib/session/session";
import { API, server, setupMswServer } from "../../../test/msw";
import { signIn } from "../../../test/fixtures";
import { featureSettings, orgSettings } from "../../../test/features";

setupMswServer();

const pending = { onboardingCompletedAt: null, onboardingSkippedAt: null, name: "New workspace", activeCurrencies: ["AUD", "NZD"], defaultCurrency: "AUD" };

function serve({ off = [] as string[], org = pending as Record<string, unknown> } = {}) {
  const calls: { path: string; body: unknown }[] = [];
  let record = orgSettings(org);
  server.use(
    http.get(`${API}/orgs/me/features`, () => HttpResponse.json(featureSettings(off))),
    http.get(`${API}/orgs/me`, () => HttpResponse.json(record)),
    http.patch(`${API}/orgs/me/onboarding/preferences`, async ({ request }) => {
      const body = (await request.json()) as Record<string, unknown>;
      calls.push({ path: "preferences", body });
      record = { ...record, ...body };
      return HttpResponse.json(record);
    }),
    http.post(`${API}/orgs/me/onboarding/:action`, async ({ request, params }) => {
      const body = await request.json();
      calls.push({ path: String(params.action), body });
      if (params.action === "template-import") {
        const { projects, users } = body as { projects: unknown[]; users: unknown[] };
        return HttpResponse.json({ projectsImported: projects.length, usersImported: users.length - 1, projectsExisting: 0, usersExisting: 1 });
      }
      return HttpResponse.json({});
    }),
  );
  return calls;
}

function renderPage() {
  return render(
    <MemoryRouter initialEntries={["/onboarding"]}>
      <OrgFeatureProvider>
        <Routes>
          <Route path="/onboarding" element={<OnboardingPage />} />
          <Route path="*" element={<p>Arrived at another page</p>} />
        </Routes>
      </OrgFeatureProvider>
    </MemoryRouter>,
  );
}

/** Focus moves once the step has rendered. */
async function expectFocusOn(heading: string) {
  const element = await screen.findByRole("heading", { name: heading });
  await waitFor(() => expect(element).toHaveFocus());
}

function csv(name: string, text: string): File {
  return new File([text], name, { type: "text/csv" });
}

beforeEach(() => {
  clearSession();
  resetOrgSettingsCache();
  signIn("t", { role: "admin", name: "New workspace", weekStartDay: 1 });
});

async function throughDefaults(user: ReturnType<typeof userEvent.setup>) {
  const name = await screen.findByRole("textbox", { name: "Organisation name" });
  await user.clear(name);
  await user.type(name, "  Acme Studio ");
  await user.click(screen.getByRole("button", { name: "Save and continue" }));
  await expectFocusOn("Make time tracking feel familiar");
}

test("the wizard saves the trimmed name and the defaults, moving focus to each step's heading and the name into the session", async () => {
  const calls = serve();
  const user = userEvent.setup();
  renderPage();
  await throughDefaults(user);
  expect(getSession()?.org.name).toBe("Acme Studio");

  await user.selectOptions(screen.getByRole("combobox", { name: "Default currency" }), "NZD");
  const zone = screen.getByRole("combobox", { name: "Timezone" });
  await user.clear(zone);
  await user.type(zone, "Australia/Adelaide");
  await user.selectOptions(screen.getByRole("combobox", { name: "Week starts on" }), "Sunday");
  const capacity = screen.getByRole("spinbutton", { name: "Default weekly capacity" });
  await user.clear(capacity);
  await user.type(capacity, "37.5");
  await user.click(screen.getByRole("radio", { name: /Start & end times/ }));
  await user.click(screen.getByRole("button", { name: "Save and continue" }));

  await expectFocusOn("How would you like to get started?");
  expect(calls).toEqual([
    { path: "preferences", body: { name: "Acme Studio" } },
    {
      path: "preferences",
      body: { timezone: "Australia/Adelaide", weekStartDay: 7, defaultCapacitySeconds: 135000, timerMode: "clock", defaultCurrency: "NZD" },
    },
  ]);
  expect(getSession()?.org.weekStartDay).toBe(7);

  await user.click(screen.getByRole("button", { name: "Back" }));
  await expectFocusOn("Make time tracking feel familiar");
});

test.each(["0.5", "200"])("a capacity of %s hours is refused before any request", async (hours) => {
  const calls = serve({ off: ["currencies"] });
  const user = userEvent.setup();
  renderPage();
  await throughDefaults(user);
  expect(screen.queryByRole("combobox", { name: "Default currency" })).not.toBeInTheDocument();
  const capacity = screen.getByRole("spinbutton", { name: "Default weekly capacity" });
  await user.clear(capacity);
  await user.type(capacity, hours);
  await user.click(screen.getByRole("button", { name: "Save and continue" }));
  expect(await screen.findByRole("alert")).toHaveTextContent("Weekly capacity must be between 1 and 168 hours.");
  expect(calls).toHaveLength(1);
});

test("an empty name cannot be saved", async () => {
  serve();
  const user = userEvent.setup();
  renderPage();
  await user.clear(await screen.findByRole("textbox", { name: "Organisation name" }));
  await user.type(screen.getByRole("textbox", { name: "Organisation name" }), "   ");
  expect(screen.getByRole("button", { name: "Save and continue" })).toBeDisabled();
});

async function toDataStep(user: ReturnType<typeof userEvent.setup>) {
  await throughDefaults(user);
  await user.click(screen.getByRole("button", { name: "Save and continue" }));
  await screen.findByRole("heading", { name: "How would you like to get started?" });
}

const USERS_CSV = "name,email,role,timezone,Weekly-Capacity Hours,access_all_projects\r\nBea,Bea@Example.com,manager,UTC,37.5,\r\nCal,cal@example.com,,,,no\r\n";
const PROJECTS_CSV = "client_name,project_name,project_code,project_type,bill_by,hourly_rate\nAcme,Website,,tm,project,150.50\n";

test("templates: errors are listed and block the import; fixed files import both lists and show the result", async () => {
  const calls = serve();
  const user = userEvent.setup();
  renderPage();
  await toDataStep(user);
  await user.click(screen.getByRole("radio", { name: "Use our CSV templates" }));
  await user.click(screen.getByRole("button", { name: "Import and finish" }));
  expect(await screen.findByText("Upload at least one completed project or user template.")).toBeInTheDocument();

  await user.upload(screen.getByLabelText("Upload projects CSV"), csv("projects.csv", PROJECTS_CSV.replace("150.50", "abc")));
  const problems = await screen.findByText("Check your templates");
  expect(within(problems.parentElement!).getByText("Row 2: hourly_rate must be a positive number")).toBeInTheDocument();
  expect(screen.getByText("1 valid project rows", { exact: false })).toBeInTheDocument();
  expect(screen.getByRole("button", { name: "Import and finish" })).toBeDisabled();

  await user.upload(screen.getByLabelText("Upload projects CSV"), csv("projects.csv", PROJECTS_CSV));
  await user.upload(screen.getByLabelText("Upload users CSV"), csv("people.csv", USERS_CSV));
  await waitFor(() => expect(screen.queryByText("Check your templates")).not.toBeInTheDocument());
  expect(screen.getByText("people.csv")).toBeInTheDocument();
  await user.click(screen.getByRole("button", { name: "Import and finish" }));

  expect(await screen.findByText("We added 2 records to Acme Studio and found 1 already in place.")).toBeInTheDocument();
  expect(screen.getByRole("heading", { name: "You're ready to get to work" })).toBeInTheDocument();
  expect(calls.at(-1)).toEqual({
    path: "template-import",
    body: {
      projects: [{ clientName: "Acme", projectName: "Website", projectCode: null, projectType: "tm", billBy: "project", hourlyRateMinor: 15050 }],
      users: [
        { name: "Bea", email: "bea@example.com", role: "manager", timezone: "UTC", weeklyCapacitySeconds: 135000, hasAccessToAllFutureProjects: true },
        { name: "Cal", email: "cal@example.com", role: "member", timezone: "UTC", weeklyCapacitySeconds: 144000, hasAccessToAllFutureProjects: false },
      ],
    },
  });
  await user.click(screen.getByRole("button", { name: "Start tracking time" }));
  expect(await screen.findByText("Arrived at another page")).toBeInTheDocument();
});

test("with client management off there is no projects template and only people are imported", async () => {
  const calls = serve({ off: ["clients"] });
  const user = userEvent.setup();
  renderPage();
  await toDataStep(user);
  expect(screen.queryByRole("radio", { name: "Import from Harvest" })).not.toBeInTheDocument();
  await user.click(screen.getByRole("radio", { name: "Use our CSV templates" }));
  expect(screen.getByText("Download a simple people spreadsheet, then upload it here.")).toBeInTheDocument();
  expect(screen.queryByRole("button", { name: "Projects template" })).not.toBeInTheDocument();
  expect(screen.queryByLabelText("Upload projects CSV")).not.toBeInTheDocument();
  await user.upload(screen.getByLabelText("Upload users CSV"), csv("people.csv", USERS_CSV));
  await user.click(screen.getByRole("button", { name: "Import and finish" }));
  await screen.findByText(/^We added 1 record to Acme Studio/);
  expect((calls.at(-1)!.body as { projects: unknown[] }).projects).toEqual([]);
});

test.each([
  ["Import from Harvest", "Connect Harvest", "harvest"],
  ["Set up manually", "Finish and add a project", "manual"],
])("%s finishes setup with its method and leaves the guide", async (card, button, setupMethod) => {
  const calls = serve();
  const user = userEvent.setup();
  renderPage();
  await toDataStep(user);
  await user.click(screen.getByRole("radio", { name: card }));
  await user.click(screen.getByRole("button", { name: button }));
  expect(await screen.findByText("Arrived at another page")).toBeInTheDocument();
  expect(calls.at(-1)).toEqual({ path: "complete", body: { setupMethod } });
});

test("skipping posts the skip and leaves for the day; a refused skip says so", async () => {
  const calls = serve();
  server.use(http.post(`${API}/orgs/me/onboarding/skip`, () => HttpResponse.json({ error: "nope", message: "Only admins" }, { status: 403 }), { once: true }));
  const user = userEvent.setup();
  renderPage();
  await user.click(await screen.findByRole("button", { name: "Skip setup for now" }));
  expect(await screen.findByRole("alert")).toHaveTextContent("Could not skip setup");
  await user.click(screen.getByRole("button", { name: "Skip setup for now" }));
  expect(await screen.findByText("Arrived at another page")).toBeInTheDocument();
  expect(calls).toEqual([{ path: "skip", body: {} }]);
});

test("while an import runs, Skip and Back are held; a failed import releases them", async () => {
  serve();
  let release!: () => void;
  const held = new Promise<void>((resolve) => (release = resolve));
  server.use(
    http.post(`${API}/orgs/me/onboarding/template-import`, async () => {
      await held;
      return HttpResponse.json({ error: "x", message: "Import failed" }, { status: 500 });
    }),
  );
  const user = userEvent.setup();
  renderPage();
  await toDataStep(user);
  await user.click(screen.getByRole("radio", { name: "Use our CSV templates" }));
  await user.upload(screen.getByLabelText("Upload users CSV"), csv("people.csv", USERS_CSV));
  await user.click(screen.getByRole("button", { name: "Import and finish" }));
  expect(await screen.findByRole("button", { name: "Importing…" })).toBeDisabled();
  expect(screen.getByRole("button", { name: "Skip setup for now" })).toBeDisabled();
  expect(screen.getByRole("button", { name: "Back" })).toBeDisabled();
  release();
  expect(await screen.findByText("Could not finish setup")).toBeInTheDocument();
  expect(screen.getByRole("button", { name: "Skip setup for now" })).toBeEnabled();
  expect(screen.getByRole("button", { name: "Back" })).toBeEnabled();
});

test("a workspace already set up is not walked through again", async () => {
  serve({ org: { ...pending, name: "Acme", onboardingCompletedAt: "2026-01-01T00:00:00Z" } });
  renderPage();
  expect(await screen.findByRole("heading", { name: "Your workspace is ready" })).toBeInTheDocument();
  expect(screen.getByText("Acme has already been set up. You can keep building it from Projects, People, Activities, or Migration.")).toBeInTheDocument();
});

test("a failed load offers to try again", async () => {
  serve();
  server.use(http.get(`${API}/orgs/me`, () => HttpResponse.json({ error: "down", message: "Service unavailable" }, { status: 503 }), { once: true }));
  const user = userEvent.setup();
  renderPage();
  expect(await screen.findByRole("alert")).toHaveTextContent("Service unavailable");
  await user.click(screen.getByRole("button", { name: "Try again" }));
  expect(await screen.findByRole("textbox", { name: "Organisation name" })).toHaveValue("New workspace");
});

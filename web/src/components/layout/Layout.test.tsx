import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { Layout } from "./Layout";
import { openGlobalAddTime } from "./openGlobalAddTime";
import { resetPaletteCaches } from "../palette/CommandPalette";
import { OrgFeatureProvider } from "../../lib/org/OrgFeatureProvider";
import { clearSession } from "../../lib/session/session";
import { API, server, setupMswServer } from "../../test/msw";
import { signIn } from "../../test/fixtures";
import { featureSettings, orgSettings } from "../../test/features";

setupMswServer();

function WhereAmI() {
  const location = useLocation();
  return <output aria-label="Current location">{location.pathname}</output>;
}

const projects = [
  { id: "p1", name: "Website redesign", code: "WEB", clientId: null, isActive: true },
  { id: "p2", name: "Archive move", code: null, clientId: null, isActive: true },
];

function serve({ off = ["companion_pet"] as string[], running = false, myWork = false } = {}) {
  server.use(
    http.get(`${API}/orgs/me/features`, () => HttpResponse.json(featureSettings(off))),
    http.get(`${API}/orgs/me`, () => HttpResponse.json(orgSettings())),
    http.get(`${API}/me/game-prefs`, () => HttpResponse.json({ enabled: false })),
    http.get(`${API}/auth/me`, () => HttpResponse.json({ isPlatformAdmin: false })),
    http.get(`${API}/smartsheet/my-work-report/config`, () => HttpResponse.json(myWork ? { reportId: "r" } : null)),
    http.get(`${API}/projects`, () => HttpResponse.json(projects)),
    http.get(`${API}/tasks`, () => HttpResponse.json([{ id: "t1", name: "Design" }])),
    http.get(`${API}/clients`, () => HttpResponse.json([])),
    http.get(`${API}/clients/summary`, () => HttpResponse.json([])),
    http.get(`${API}/work-items`, () => HttpResponse.json([])),
    http.get(`${API}/projects/:id/budget-status`, () => HttpResponse.json({ budgetBy: "none", project: { warnLevel: "none" } })),
    http.get(`${API}/time-entries`, () =>
      HttpResponse.json(
        running
          ? [{ id: "e1", userId: "u", projectId: "p1", taskId: "t1", spentDate: "2026-01-01", hoursSeconds: 0, billable: true, isRunning: true }]
          : [],
      ),
    ),
  );
}

function renderLayout(path = "/day") {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <OrgFeatureProvider>
        <Routes>
          <Route
            path="*"
            element={
              <Layout>
                <WhereAmI />
              </Layout>
            }
          />
        </Routes>
      </OrgFeatureProvider>
    </MemoryRouter>,
  );
}

const links = () => within(screen.getByRole("navigation", { name: "Main" })).getAllByRole("link").map((l) => l.textContent);

beforeEach(() => {
  clearSession();
  resetPaletteCaches();
});

describe("Layout navigation", () => {
  test("a member sees the personal links; My Work appears once a report is configured", async () => {
    signIn("t", { role: "member" });
    serve({ myWork: true });
    renderLayout();
    await waitFor(() => expect(links()).toContain("My Work"));
    expect(links()).toEqual(["Day", "Week", "My Work", "Expenses", "Projects", "Reports", "My settings"]);
    expect(screen.getByRole("link", { name: "Day" })).toHaveAttribute("aria-current", "page");
  });

  test("a manager sees the administration links of switched-on features only", async () => {
    signIn("t", { role: "manager" });
    serve({ off: ["companion_pet", "invoices", "approvals"] });
    renderLayout("/projects/p1");
    await waitFor(() =>
      expect(links()).toEqual(["Day", "Week", "Expenses", "Projects", "People", "Estimates", "Clients", "Org settings", "Reports", "My settings"]),
    );
    expect(screen.getByRole("link", { name: "Projects" })).toHaveAttribute("aria-current", "page");
  });

  test("the theme switch applies the other theme and reads as pressed while dark", async () => {
    signIn();
    serve();
    document.documentElement.setAttribute("data-theme", "light");
    renderLayout();
    await userEvent.click(screen.getByRole("button", { name: "Switch to dark theme" }));
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
    expect(screen.getByRole("button", { name: "Switch to light theme" })).toHaveAttribute("aria-pressed", "true");
  });
});

describe("command palette", () => {
  test("Control+K opens it; arrows wrap, Enter runs the highlighted item and closes", async () => {
    signIn();
    serve();
    const user = userEvent.setup();
    renderLayout();
    await user.keyboard("{Control>}k{/Control}");
    const palette = await screen.findByRole("dialog", { name: "Command palette" });
    const input = within(palette).getByPlaceholderText("Jump to a page, project, or task…");
    expect(input).toHaveFocus();
    await user.type(input, "pro");
    // "Projects" (prefix) is first, "Approvals" second; Up from the first wraps to the last item.
    const options = () => within(palette).getAllByRole("button").filter((b) => b.classList.contains("palette__option"));
    expect(options()[0]).toHaveTextContent("Projects");
    expect(options()[1]).toHaveTextContent("Approvals");
    await user.keyboard("{ArrowUp}");
    expect(options().at(-1)).toHaveAttribute("aria-current", "true");
    await user.keyboard("{ArrowDown}{ArrowDown}{Enter}");
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(screen.getByRole("status", { name: "Current location" })).toHaveTextContent("/approvals");
  });

  test("a query without matches says so and Enter does nothing; the shortcut closes it again", async () => {
    signIn();
    serve();
    const user = userEvent.setup();
    renderLayout();
    await user.click(screen.getByRole("button", { name: /Search/ }));
    const palette = await screen.findByRole("dialog", { name: "Command palette" });
    await user.type(within(palette).getByRole("textbox"), "zzzq");
    expect(within(palette).getByText("No matches for “zzzq”")).toBeInTheDocument();
    await user.keyboard("{Enter}");
    expect(screen.getByRole("status", { name: "Current location" })).toHaveTextContent("/day");
    await user.keyboard("{Meta>}K{/Meta}");
    expect(screen.queryByRole("dialog", { name: "Command palette" })).not.toBeInTheDocument();
  });

  test("with a timer running it offers to stop it; while another dialog is open the shortcut does nothing", async () => {
    signIn();
    serve({ running: true });
    let stopped = 0;
    server.use(
      http.post(`${API}/time-entries/timer/stop`, () => {
        stopped += 1;
        return HttpResponse.json({ id: "e1", userId: "u", projectId: "p1", taskId: "t1", spentDate: "2026-01-01", hoursSeconds: 60, billable: true, isRunning: false });
      }),
      http.get(`${API}/time-entries/timer/current`, () => HttpResponse.json(null)),
      http.get(`${API}/phases`, () => HttpResponse.json([])),
      http.get(`${API}/task-assignments`, () => HttpResponse.json([])),
    );
    const user = userEvent.setup();
    renderLayout();
    await user.keyboard("{Control>}k{/Control}");
    const palette = await screen.findByRole("dialog", { name: "Command palette" });
    await user.click(await within(palette).findByRole("button", { name: "Stop running timer" }));
    await waitFor(() => expect(stopped).toBe(1));
    expect(screen.queryByRole("dialog", { name: "Command palette" })).not.toBeInTheDocument();

    openGlobalAddTime("p1");
    await screen.findByRole("dialog", { name: "Add entry" });
    await user.keyboard("{Control>}k{/Control}");
    expect(screen.queryByRole("dialog", { name: "Command palette" })).not.toBeInTheDocument();
  });
});

describe("global add-entry dialog", () => {
  test("an archived project is no longer available; a failed load offers to try again", async () => {
    signIn();
    serve();
    let failPhases = true;
    server.use(
      http.get(`${API}/time-entries/timer/current`, () => HttpResponse.json(null)),
      http.get(`${API}/phases`, () => (failPhases ? HttpResponse.json({ error: "down" }, { status: 500 }) : HttpResponse.json([]))),
      http.get(`${API}/task-assignments`, () => HttpResponse.json([])),
      http.get(`${API}/projects/:id/budget-status`, () =>
        HttpResponse.json({ budgetBy: "project_hours", project: { warnLevel: "red", remainingSeconds: -1800 } }),
      ),
      http.get(`${API}/projects`, ({ request }) =>
        HttpResponse.json(new URL(request.url).searchParams.get("mine") ? [projects[0]] : projects),
      ),
    );
    const user = userEvent.setup();
    renderLayout();
    openGlobalAddTime("gone");
    expect(await screen.findByText("Could not load the entry form. Please try again.")).toBeInTheDocument();
    failPhases = false;
    await user.click(screen.getByRole("button", { name: "Try again" }));
    expect(await screen.findByText("This project is no longer available for time entry.")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Cancel" }));

    openGlobalAddTime("p2");
    const form = await screen.findByRole("form", { name: "Add entry" });
    expect(within(form).getByLabelText("Project")).toHaveValue("p2");
    // Admins are warned when adding time to a project they are not assigned to.
    expect(within(form).getByText("You are not included in this project. Your role still allows you to add time.")).toBeInTheDocument();
    // The preselected project's budget is read for today.
    expect(await within(form).findByText("Project is over budget. Over by 0:30.")).toBeInTheDocument();
  });
});

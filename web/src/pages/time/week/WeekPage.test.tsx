import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { MemoryRouter } from "react-router";
import WeekPage from "./WeekPage";
import { addDaysIso, todayLocal, weekStartOf } from "../../../lib/format/dates";
import { OrgFeatureProvider } from "../../../lib/org/OrgFeatureProvider";
import { resetOrgSettingsCache } from "../../../lib/org/orgSettingsCache";
import { clearSession } from "../../../lib/session/session";
import { API, server, setupMswServer } from "../../../test/msw";
import { signIn, user } from "../../../test/fixtures";
import { featureSettings, orgSettings } from "../../../test/features";

setupMswServer();

const today = todayLocal();
const monday = weekStartOf(today, 1);
const tuesday = addDaysIso(monday, 1);

interface Held {
  id: string;
  projectId: string;
  phaseId: string | null;
  taskId: string;
  spentDate: string;
  hoursSeconds: number;
  productive?: boolean;
}

function entry(held: Held) {
  return { userId: user.id, billable: true, isRunning: false, notes: null, ...held };
}

/** A Service holding entries in memory, recording every write; `gate`, when given, holds each write until it resolves. */
function serveWeek(initial: Held[], gate?: () => Promise<void>) {
  let held = [...initial];
  const writes: string[] = [];
  let next = 1;
  server.use(
    http.get(`${API}/orgs/me/features`, () => HttpResponse.json(featureSettings(["project_phases", "approvals"]))),
    http.get(`${API}/orgs/me`, () => HttpResponse.json(orgSettings({ weekStartDay: 1 }))),
    http.get(`${API}/time-entries`, () => HttpResponse.json(held.map(entry))),
    http.get(`${API}/time-entries/timer/current`, () => HttpResponse.json(null)),
    http.get(`${API}/time-entries/recent`, () => HttpResponse.json([])),
    http.get(`${API}/projects`, () => HttpResponse.json([{ id: "p1", name: "Website", isActive: true }])),
    http.get(`${API}/tasks`, () => HttpResponse.json([{ id: "t1", name: "Design" }, { id: "t2", name: "Leave" }])),
    http.get(`${API}/phases`, () => HttpResponse.json([])),
    http.get(`${API}/approvals`, () => HttpResponse.json([])),
    http.get(`${API}/task-assignments`, () => HttpResponse.json([{ projectId: "p1", taskId: "t1", isActive: true }])),
    http.post(`${API}/time-entries`, async ({ request }) => {
      const body = (await request.json()) as { project_id: string; task_id: string; phase_id: string | null; spent_date: string; hours_seconds: number };
      await gate?.();
      writes.push(`create ${body.spent_date} ${body.hours_seconds}`);
      const created = { id: `n${next++}`, projectId: body.project_id, phaseId: body.phase_id, taskId: body.task_id, spentDate: body.spent_date, hoursSeconds: body.hours_seconds };
      held.push(created);
      return HttpResponse.json(entry(created));
    }),
    http.patch(`${API}/time-entries/:id`, async ({ request, params }) => {
      const body = (await request.json()) as { hours_seconds: number };
      await gate?.();
      writes.push(`update ${String(params.id)} ${body.hours_seconds}`);
      held = held.map((e) => (e.id === params.id ? { ...e, hoursSeconds: body.hours_seconds } : e));
      return HttpResponse.json(entry(held.find((e) => e.id === params.id)!));
    }),
    http.delete(`${API}/time-entries/:id`, async ({ params }) => {
      await gate?.();
      writes.push(`delete ${String(params.id)}`);
      held = held.filter((e) => e.id !== params.id);
      return new HttpResponse(null, { status: 204 });
    }),
  );
  return { writes, held: () => held };
}

/** Writes wait until `open` is called, so a test can type while a save is still running. */
function writeGate() {
  let open!: () => void;
  const opened = new Promise<void>((resolve) => (open = resolve));
  let waiting = 0;
  return { pass: () => ((waiting += 1), opened), open, waiting: () => waiting };
}

function renderWeek() {
  render(
    <MemoryRouter>
      <OrgFeatureProvider>
        <WeekPage />
      </OrgFeatureProvider>
    </MemoryRouter>,
  );
}

const cell = (activity: string, date: string) =>
  screen.findByRole("button", {
    name: `Enter time for ${activity} on ${new Intl.DateTimeFormat("en-AU", { weekday: "long", day: "numeric", month: "long", year: "numeric", timeZone: "UTC" }).format(new Date(`${date}T00:00:00Z`))}`,
  });

beforeEach(() => {
  clearSession();
  resetOrgSettingsCache();
  localStorage.setItem("ov_week_activity_view", "all");
  signIn();
});

describe("week grid cells", () => {
  test("typing 1:30 into an empty cell creates one entry and the totals follow", async () => {
    const { writes } = serveWeek([]);
    const u = userEvent.setup();
    renderWeek();
    await u.click(await cell("Design", monday));
    await u.keyboard("1:30{Enter}");
    await waitFor(() => expect(writes).toEqual([`create ${monday} 5400`]));
    expect(await cell("Design", monday)).toHaveTextContent("1.5");
    const footer = screen.getAllByRole("row").at(-1)!;
    expect(within(footer).getAllByRole("cell").at(-1)).toHaveTextContent("1.5");
  });

  test("growing adds to the first entry; zero deletes every entry of the cell", async () => {
    const { writes } = serveWeek([
      { id: "a", projectId: "p1", phaseId: null, taskId: "t1", spentDate: monday, hoursSeconds: 3600 },
      { id: "b", projectId: "p1", phaseId: null, taskId: "t1", spentDate: monday, hoursSeconds: 1800 },
      { id: "c", projectId: "p1", phaseId: null, taskId: "t1", spentDate: tuesday, hoursSeconds: 3600 },
    ]);
    const u = userEvent.setup();
    renderWeek();
    await u.click(await cell("Design", tuesday));
    expect(screen.getByRole("textbox")).toHaveValue("1.0");
    await u.clear(screen.getByRole("textbox"));
    await u.keyboard("2:15{Enter}");
    await waitFor(() => expect(writes).toEqual(["update c 8100"]));
    expect(await cell("Design", tuesday)).toHaveTextContent("2.25");

    await u.click(await cell("Design", monday));
    await u.clear(screen.getByRole("textbox"));
    await u.keyboard("0{Enter}");
    await waitFor(() => expect(writes).toEqual(["update c 8100", "delete b", "delete a"]));
    await waitFor(async () => expect(await cell("Design", monday)).toHaveTextContent("+"));
  });

  test("unreadable text is refused and kept for correcting; an emptied cell and Escape change nothing", async () => {
    const { writes } = serveWeek([{ id: "a", projectId: "p1", phaseId: null, taskId: "t1", spentDate: monday, hoursSeconds: 3600 }]);
    const u = userEvent.setup();
    renderWeek();
    await u.click(await cell("Design", monday));
    await u.clear(screen.getByRole("textbox"));
    await u.keyboard("abc{Enter}");
    expect(await screen.findByText("Enter hours as 5, 5:30, or 5.5")).toBeInTheDocument();
    await waitFor(() => expect(screen.getByRole("textbox")).toHaveValue("abc"));
    await u.clear(screen.getByRole("textbox"));
    await u.keyboard("{Enter}");
    expect(await cell("Design", monday)).toHaveTextContent("1.0");
    await u.click(await cell("Design", monday));
    await u.keyboard("5{Escape}");
    expect(await cell("Design", monday)).toHaveTextContent("1.0");
    expect(writes).toEqual([]);
  });

  /** Types 2 into Monday's Design cell and holds its save at the Service. */
  async function firstSaveHeld() {
    const gate = writeGate();
    const service = serveWeek([], gate.pass);
    const u = userEvent.setup();
    renderWeek();
    await u.click(await cell("Design", monday));
    await u.keyboard("2{Enter}");
    await waitFor(() => expect(gate.waiting()).toBe(1));
    return { gate, service, u };
  }

  test.each([
    ["a second value replaces the first", "3", [3 * 3600], "3.0"],
    ["zero removes what the first save created", "0", [], "+"],
    ["a smaller value shrinks what the first save created", "1:30", [1.5 * 3600], "1.5"],
  ])("typing into a cell whose save is still running: %s", async (_name, second, expected, shown) => {
    const { gate, service, u } = await firstSaveHeld();
    // The cell already shows what was typed while the Service has not answered.
    expect(await cell("Design", monday)).toHaveTextContent("2.0");
    await u.click(await cell("Design", monday));
    expect(screen.getByRole("textbox")).toHaveValue("2.0");
    await u.clear(screen.getByRole("textbox"));
    await u.keyboard(`${second}{Enter}`);
    gate.open();
    await waitFor(() => expect(service.writes[0]).toBe(`create ${monday} 7200`));
    await waitFor(async () => expect(await cell("Design", monday)).not.toHaveTextContent("…"));
    expect(service.held().map((e) => e.hoursSeconds)).toEqual(expected);
    expect(await cell("Design", monday)).toHaveTextContent(shown);
  });

  test("emptying a cell whose save is still running cancels the edit and keeps the first value", async () => {
    const { gate, service, u } = await firstSaveHeld();
    await u.click(await cell("Design", monday));
    await u.clear(screen.getByRole("textbox"));
    await u.keyboard("{Enter}");
    gate.open();
    await waitFor(async () => expect(await cell("Design", monday)).not.toHaveTextContent("…"));
    expect(await cell("Design", monday)).toHaveTextContent("2.0");
    expect(service.writes).toEqual([`create ${monday} 7200`]);
  });

  test("leave shows in its cell but adds nothing to the totals", async () => {
    serveWeek([
      { id: "a", projectId: "p1", phaseId: null, taskId: "t2", spentDate: monday, hoursSeconds: 8 * 3600, productive: false },
      { id: "b", projectId: "p1", phaseId: null, taskId: "t1", spentDate: monday, hoursSeconds: 3600 },
    ]);
    renderWeek();
    expect(await cell("Leave", monday)).toHaveTextContent("8.0");
    const footer = screen.getAllByRole("row").at(-1)!;
    expect(within(footer).getAllByRole("cell").at(-1)).toHaveTextContent("1.0");
    expect(screen.getByText("1.0 logged this week")).toBeInTheDocument();
  });
});

describe("week search and recent chips", () => {
  const phases = [
    { id: "ph-design", projectId: "p1", name: "Design phase", sortOrder: 0 },
    { id: "ph-build", projectId: "p1", name: "Build phase", sortOrder: 1 },
  ];

  /** Website has two phases, Operations none; recents as given. */
  function serveCatalogue(recents: unknown[] = []) {
    serveWeek([]);
    server.use(
      http.get(`${API}/projects`, () =>
        HttpResponse.json([
          { id: "p1", name: "Website", isActive: true },
          { id: "p2", name: "Operations", isActive: true },
        ]),
      ),
      http.get(`${API}/tasks`, () => HttpResponse.json([{ id: "t1", name: "Design" }, { id: "t3", name: "Development" }, { id: "t4", name: "Support" }])),
      http.get(`${API}/phases`, () => HttpResponse.json(phases)),
      http.get(`${API}/task-assignments`, () =>
        HttpResponse.json([
          { projectId: "p1", taskId: "t1", phaseId: "ph-design", isActive: true },
          { projectId: "p1", taskId: "t3", phaseId: "ph-build", isActive: true },
          { projectId: "p2", taskId: "t4", phaseId: null, isActive: true },
        ]),
      ),
      http.get(`${API}/time-entries/recent`, () => HttpResponse.json(recents)),
    );
  }

  const shownRows = () => screen.queryAllByRole("rowheader").map((h) => h.textContent?.trim());

  test.each([
    ["a project's name keeps it whole", "web", ["Website", "Design phase", "Design", "Build phase", "Development", "Total"]],
    ["a phase's name keeps that phase whole", "BUILD", ["Website", "Build phaseAll phases →", "Development", "Total"]],
    ["an activity's name keeps that row", "supp", ["Operations", "SupportAll activities →", "Total"]],
  ])("%s", async (_name, query, rows) => {
    serveCatalogue();
    const u = userEvent.setup();
    renderWeek();
    await u.type(await screen.findByRole("searchbox", { name: "Search projects, phases, activities…" }), query);
    await waitFor(() => expect(shownRows()).toEqual(rows));
    expect(screen.queryByRole("button", { name: "+ Add activity row" })).not.toBeInTheDocument();
  });

  test("focus shows a phase or the whole project, and clearing brings everything back", async () => {
    serveCatalogue();
    const u = userEvent.setup();
    renderWeek();
    const search = await screen.findByRole("searchbox");
    await u.type(search, "develop");
    await u.click(await screen.findByRole("button", { name: "All activities in phase →" }));
    expect(screen.getByText("Showing: Website › Build phase (all activities)")).toBeInTheDocument();
    await u.click(screen.getByRole("button", { name: "Back to search results" }));
    await u.click(screen.getByRole("button", { name: "All phases →" }));
    expect(screen.getByText("Showing: Website (all phases)")).toBeInTheDocument();
    expect(shownRows()).toEqual(["Website", "Design phase", "Design", "Build phase", "Development", "Total"]);

    await u.type(search, "zz");
    expect(screen.queryByText(/^Showing:/)).not.toBeInTheDocument();
    expect(await screen.findByText("No matching projects, phases, or activities.")).toBeInTheDocument();
    await u.click(screen.getByRole("button", { name: "Clear" }));
    expect(search).toHaveValue("");
    await waitFor(() => expect(shownRows()).toContain("Operations"));
    expect(screen.getAllByRole("button", { name: "+ Add activity row" })).toHaveLength(2);
  });

  test("a recent chip adds its row once, without a phase where the project shows none", async () => {
    localStorage.setItem("ov_week_activity_view", "active");
    serveCatalogue([
      { projectId: "p2", projectName: "Operations", phaseId: "ph-old", phaseName: "Old phase", taskId: "t4", taskName: "Support", billable: true },
    ]);
    const u = userEvent.setup();
    renderWeek();
    expect(await screen.findByText("No active activities")).toBeInTheDocument();
    await u.click(await screen.findByRole("button", { name: "Operations · Old phase · Support" }));
    expect(await cell("Support", monday)).toBeInTheDocument();
    await u.keyboard("1");
    expect(shownRows()).toEqual(["Operations", "Support", "Total"]);
  });
});

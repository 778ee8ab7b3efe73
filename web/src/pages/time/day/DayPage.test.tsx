import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { MemoryRouter } from "react-router";
import DayPage, { dayLabel } from "./DayPage";
import { todayLocal, weekStartOf } from "../../../lib/format/dates";
import { OrgFeatureProvider } from "../../../lib/org/OrgFeatureProvider";
import { resetOrgSettingsCache } from "../../../lib/org/orgSettingsCache";
import { clearSession } from "../../../lib/session/session";
import { API, server, setupMswServer } from "../../../test/msw";
import { signIn, user } from "../../../test/fixtures";
import { featureSettings, orgSettings } from "../../../test/features";

setupMswServer();

function entry(overrides: Record<string, unknown>) {
  return {
    id: "e1",
    userId: user.id,
    projectId: "p1",
    phaseId: null,
    taskId: "t1",
    spentDate: todayLocal(),
    hoursSeconds: 3600,
    notes: null,
    billable: true,
    isRunning: false,
    timerStartedAt: null,
    invoiceId: null,
    ...overrides,
  };
}

interface DayService {
  entries?: ReturnType<typeof entry>[];
  approvals?: unknown[];
  gamePrefs?: unknown;
  off?: string[];
}

/** The Service as the day view reads it; records the days whose entries were asked for. */
function serveDay({ entries = [], approvals = [], gamePrefs, off = ["companion_pet"] }: DayService = {}) {
  const asked = { days: [] as string[], gamePrefs: 0 };
  server.use(
    http.get(`${API}/orgs/me/features`, () => HttpResponse.json(featureSettings(off))),
    http.get(`${API}/orgs/me`, () => HttpResponse.json(orgSettings({ gamificationEnabled: true }))),
    http.get(`${API}/time-entries`, ({ request }) => {
      const from = new URL(request.url).searchParams.get("from") ?? "";
      asked.days.push(from);
      return HttpResponse.json(entries.filter((e) => e.spentDate === from));
    }),
    http.get(`${API}/time-entries/timer/current`, () => HttpResponse.json(null)),
    http.get(`${API}/time-entries/recent`, () => HttpResponse.json([])),
    http.get(`${API}/projects`, () => HttpResponse.json([{ id: "p1", name: "Website", isActive: true }])),
    http.get(`${API}/tasks`, () => HttpResponse.json([{ id: "t1", name: "Design" }])),
    http.get(`${API}/phases`, () => HttpResponse.json([])),
    http.get(`${API}/task-assignments`, () => HttpResponse.json([])),
    http.get(`${API}/favourites`, () => HttpResponse.json([])),
    http.get(`${API}/smartsheet/my-work-report/items`, () => HttpResponse.json({ configured: false, reportName: null, items: [] })),
    http.get(`${API}/approvals`, () => HttpResponse.json(approvals)),
    http.get(`${API}/me/daily-progress`, () =>
      HttpResponse.json({ gamificationEnabled: true, hasManualTargets: true, totalTargetSeconds: 28800, totalLoggedSeconds: 3600, totalFraction: 0.125 }),
    ),
    http.get(`${API}/me/game-prefs`, () => {
      asked.gamePrefs += 1;
      return gamePrefs ? HttpResponse.json(gamePrefs) : HttpResponse.json({ error: "not found" }, { status: 404 });
    }),
  );
  return asked;
}

function renderDay() {
  return render(
    <MemoryRouter>
      <OrgFeatureProvider>
        <DayPage />
      </OrgFeatureProvider>
    </MemoryRouter>,
  );
}

beforeEach(() => {
  clearSession();
  resetOrgSettingsCache();
  localStorage.clear();
  signIn();
});
afterEach(() => vi.useRealTimers());

describe("the day view across local midnight", () => {
  const heading = () => screen.getByRole("heading", { level: 1 });
  const addEntryDate = async (u: ReturnType<typeof userEvent.setup>) => {
    await u.click(screen.getAllByRole("button", { name: /Add entry/ })[0]!);
    const form = await screen.findByRole("form", { name: "Add entry" });
    return within(form).getByLabelText("Date");
  };

  beforeEach(() => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    vi.setSystemTime(new Date(2026, 5, 9, 23, 59, 50));
  });

  test("showing today, it moves on to the new day: title, the day loaded and the new entry's date", async () => {
    const asked = serveDay();
    const u = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
    renderDay();
    expect(await screen.findByText("Tuesday 9 June 2026")).toBeInTheDocument();
    expect(heading()).toHaveTextContent("Today");

    act(() => vi.advanceTimersByTime(10_000));
    expect(await screen.findByText("Wednesday 10 June 2026")).toBeInTheDocument();
    expect(heading()).toHaveTextContent("Today");
    expect(screen.queryByRole("button", { name: "Today" })).not.toBeInTheDocument();
    await waitFor(() => expect(asked.days).toContain("2026-06-10"));
    expect(await addEntryDate(u)).toHaveValue("2026-06-10");
  });

  test("showing another day, it stays there while Today and its button follow the clock", async () => {
    serveDay();
    const u = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
    renderDay();
    expect(await screen.findByText("Tuesday 9 June 2026")).toBeInTheDocument();
    await u.click(screen.getByRole("button", { name: "Previous day" }));
    expect(heading()).toHaveTextContent(dayLabel("2026-06-08"));

    act(() => vi.advanceTimersByTime(10_000));
    expect(heading()).toHaveTextContent(dayLabel("2026-06-08"));
    expect(await addEntryDate(u)).toHaveValue("2026-06-08");
    await u.click(screen.getByRole("button", { name: "Cancel" }));

    await u.click(screen.getByRole("button", { name: "Today" }));
    expect(heading()).toHaveTextContent("Today");
    expect(await screen.findByText("Wednesday 10 June 2026")).toBeInTheDocument();
  });
});

describe("locked entries on the day view", () => {
  const today = todayLocal();

  test.each([
    [
      "an invoiced entry",
      [entry({ id: "inv", notes: "Invoiced work", invoiceId: "i1" }), entry({ id: "free", notes: "Open work" })],
      [],
      "This entry is on an invoice and can no longer be changed.",
    ],
    [
      "an entry of an approved week",
      [entry({ id: "appr", notes: "Approved work" })],
      [{ id: "w1", userId: user.id, weekStart: weekStartOf(today, 1), status: "approved", submittedAt: null, reviewedAt: null, note: null }],
      "This week has been approved and can no longer be changed.",
    ],
  ])("%s shows why it is locked and offers no edit or delete, but still copy", async (_name, entries, approvals, lockText) => {
    serveDay({ entries, approvals });
    renderDay();
    const list = await screen.findByRole("list", { name: "Entries" });
    const rows = within(list).getAllByRole("listitem");
    expect(rows).toHaveLength(entries.length);
    for (const row of rows) {
      const locked = within(row).queryByText(lockText) !== null;
      expect(locked).toBe(within(row).queryByText("Open work") === null);
      expect(within(row).queryByRole("button", { name: /^Edit entry/ }) !== null).toBe(!locked);
      expect(within(row).queryByRole("button", { name: /^Delete entry/ }) !== null).toBe(!locked);
      expect(within(row).getByRole("button", { name: /^Copy entry/ })).toBeEnabled();
    }
  });
});

describe("the day summary's pet card", () => {
  test.each([
    ["a person who has not chosen a pet gets no card at all", undefined, false],
    ["a person with a pet sees it", { enabled: true, petType: "cat", petName: "Penny" }, true],
  ])("%s", async (_name, gamePrefs, shown) => {
    const asked = serveDay({ gamePrefs, off: [] });
    renderDay();
    const summary = await screen.findByRole("region", { name: "Day summary" });
    await waitFor(() => expect(asked.gamePrefs).toBeGreaterThan(0));
    if (shown) expect(await within(summary).findByRole("region", { name: "Desk companion" })).toBeInTheDocument();
    else expect(within(summary).queryByRole("region", { name: "Desk companion" })).not.toBeInTheDocument();
    for (const card of summary.children) expect(card).not.toBeEmptyDOMElement();
  });
});

import { http, HttpResponse } from "msw";
import { createFavourite, createTimeEntry, getCurrentTimer, getDailyProgress, listFavourites, listTimeEntries, startTimer, stopTimer, updateTimeEntry } from "./api";
import { onTimeEntriesChanged } from "../timeEntriesSignal";
import { clearSession } from "../session/session";
import { API, server, setupMswServer } from "../../test/msw";
import { signIn } from "../../test/fixtures";

setupMswServer();

const entry = {
  id: "e1",
  userId: "u1",
  projectId: "p1",
  phaseId: null,
  taskId: "t1",
  workItemId: null,
  workItemName: null,
  spentDate: "2026-03-02",
  hoursSeconds: 0,
  notes: null,
  billable: true,
  productive: true,
  paid: true,
  isRunning: true,
  timerStartedAt: "2026-03-02T09:00:00Z",
  startedTime: null,
  endedTime: null,
  invoiceId: null,
  createdAt: "2026-03-02T09:00:00Z",
  roundedSeconds: 0,
};

beforeEach(() => signIn());
afterEach(() => clearSession());

describe("time-entry calls", () => {
  it("raise the change signal after entry and timer writes only, and send a fresh idempotency key on create", async () => {
    const bodies: unknown[] = [];
    server.use(
      http.post(`${API}/time-entries`, async ({ request }) => {
        bodies.push(await request.json());
        return HttpResponse.json(entry, { status: 201 });
      }),
      http.post(`${API}/time-entries/timer/start`, async ({ request }) => {
        bodies.push(await request.json());
        return HttpResponse.json(entry);
      }),
      http.post(`${API}/time-entries/timer/stop`, () => HttpResponse.json({ ...entry, isRunning: false, hoursSeconds: 60 })),
      http.patch(`${API}/time-entries/e1`, () => HttpResponse.json(entry)),
      http.get(`${API}/time-entries/timer/current`, () => HttpResponse.json(null)),
      http.get(`${API}/favourites`, () => HttpResponse.json([])),
    );
    const signal = vi.fn();
    const stop = onTimeEntriesChanged(signal);
    try {
      const newEntry = { project_id: "p1", task_id: "t1", phase_id: null, work_item_id: null, spent_date: "2026-03-02", hours_seconds: 0, notes: null };
      await createTimeEntry(newEntry);
      await createTimeEntry({ ...newEntry, idempotency_key: "mine" });
      await startTimer({ project_id: "p1", task_id: "t1", phase_id: null, spent_date: "2026-03-02", notes: null, billable: false, hours_seconds: 1800 });
      expect((await stopTimer()).hoursSeconds).toBe(60);
      await updateTimeEntry("e1", { notes: null });
      expect(signal).toHaveBeenCalledTimes(5);

      await getCurrentTimer();
      await listFavourites();
      expect(signal).toHaveBeenCalledTimes(5);
    } finally {
      stop();
    }
    const [first, second, start] = bodies as Record<string, unknown>[];
    expect(first!.idempotency_key).toMatch(/^[0-9a-f-]{36}$/);
    expect(second!.idempotency_key).toBe("mine");
    expect(start).toEqual({ project_id: "p1", task_id: "t1", phase_id: null, spent_date: "2026-03-02", notes: null, billable: false, hours_seconds: 1800 });
  });

  it("sends only the query keys that have values, and rejects a reply that is not a list of entries", async () => {
    let url = "";
    server.use(
      http.get(`${API}/time-entries`, ({ request }) => {
        url = request.url;
        return HttpResponse.json(new URL(request.url).searchParams.has("project_id") ? [{ id: "broken" }] : [entry]);
      }),
    );
    expect(await listTimeEntries({ from: "2026-03-02", to: "2026-03-08", user_id: "u1", project_id: undefined })).toHaveLength(1);
    expect(new URL(url).search).toBe("?from=2026-03-02&to=2026-03-08&user_id=u1");
    await expect(listTimeEntries({ project_id: "p9" })).rejects.toThrow();
  });

  it("reads missing progress numbers as 0 and passes the favourite cap code on", async () => {
    server.use(
      http.get(`${API}/me/daily-progress`, () => HttpResponse.json({ gamificationEnabled: true, hasManualTargets: true, totalTargetSeconds: 3600 })),
      http.post(`${API}/favourites`, () =>
        HttpResponse.json({ error: "FAVOURITE_CAP_EXCEEDED", message: "You can save up to 10 favourites." }, { status: 409 }),
      ),
    );
    expect(await getDailyProgress()).toMatchObject({ totalTargetSeconds: 3600, totalLoggedSeconds: 0, totalFraction: 0, currentStreakDays: 0 });
    await expect(
      createFavourite({ project_id: "p", task_id: "t", phase_id: null, default_duration_seconds: null, notes: null, label: "x" }),
    ).rejects.toMatchObject({ status: 409, code: "FAVOURITE_CAP_EXCEEDED" });
  });
});

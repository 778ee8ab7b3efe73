// A fake desktop bridge and a small in-memory Service for the companion's tests.
import { render } from "@testing-library/react";
import { http, HttpResponse } from "msw";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, vi } from "vitest";
import { todayLocal } from "../../../lib/format/dates";
import { clearSession } from "../../../lib/session/session";
import type { HostBridgeGlobal, HostEventMessage } from "../../../lib/host/transport";
import { orgSettings } from "../../../test/features";
import { API as BROWSER_API, server, setupMswServer } from "../../../test/msw";
import { signIn, user } from "../../../test/fixtures";
import TrackPage from "../TrackPage";

/** Inside the host the client talks to the configured Service, not its own origin. */
export const API = "http://127.0.0.1:8787/api";

type Scope = typeof globalThis & Record<string, unknown>;

export function installFakeHost(answers: Record<string, unknown> = {}) {
  const listeners = new Map<string, Set<(m: HostEventMessage) => void>>();
  const invoke = vi.fn(async (name: string, _args: Record<string, unknown>) => {
    const answer = answers[name];
    if (answer instanceof Error) throw answer;
    return answer ?? null;
  });
  const facility = vi.fn(async (op: string, _args: Record<string, unknown>) => {
    const answer = answers[op];
    if (answer instanceof Error) throw answer;
    return answer ?? null;
  });
  const bridge: HostBridgeGlobal = {
    invoke,
    facility,
    listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return () => set.delete(handler);
    },
  };
  (globalThis as Scope).__VELMORA_HOST__ = bridge;
  const emit = (event: string, payload: unknown = null) => listeners.get(event)?.forEach((h) => h({ event, payload }));
  const listenerCount = () => [...listeners.values()].reduce((n, set) => n + set.size, 0);
  const calls = (command: string) => invoke.mock.calls.filter(([name]) => name === command).map(([, args]) => args);
  return { invoke, facility, emit, listenerCount, calls, answers };
}

export function removeFakeHost(): void {
  delete (globalThis as Scope).__VELMORA_HOST__;
}

/**
 * The companion tests' common setup: the Service mock, and around each test a
 * fresh fake host (answering what `answers` gives) and a signed-in person.
 * The returned holder's `host` is the current test's fake host.
 */
export function setupCompanionTests(answers: () => Record<string, unknown> = () => ({})) {
  setupMswServer();
  const fake = {} as { host: ReturnType<typeof installFakeHost> };
  beforeEach(() => {
    localStorage.clear();
    fake.host = installFakeHost(answers());
    signIn();
  });
  afterEach(() => {
    clearSession();
    removeFakeHost();
  });
  return fake;
}

/** An entry of today's local date (the companion lists today unless told otherwise). */
export function entry(overrides: Record<string, unknown> = {}) {
  return {
    id: "e1",
    userId: user.id,
    projectId: "p1",
    phaseId: null,
    taskId: "t1",
    spentDate: todayLocal(),
    hoursSeconds: 0,
    notes: null,
    billable: true,
    isRunning: false,
    timerStartedAt: null,
    ...overrides,
  };
}

export function favourite(id: string, overrides: Record<string, unknown> = {}) {
  return {
    id,
    projectId: "p1",
    projectName: "Acme",
    phaseId: null,
    phaseName: null,
    taskId: "t1",
    taskName: "Build",
    billable: true,
    defaultDurationSeconds: null,
    notes: null,
    label: "",
    sortOrder: Number(id.replace(/\D/g, "")) || 0,
    unavailableReason: null,
    ...overrides,
  };
}

export interface FakeService {
  projects: { id: string; name: string; isActive?: boolean }[];
  tasks: Record<string, unknown>[];
  phases: Record<string, unknown>[];
  assignments: Record<string, unknown>[];
  workItems: Record<string, unknown>[];
  myWork: { configured: boolean; reportName: string | null; items: Record<string, unknown>[] };
  /** Bodies of POST /time-entries. */
  creates: Record<string, unknown>[];
  /** Bodies of POST /favourites. */
  favouriteCreates: Record<string, unknown>[];
  entries: ReturnType<typeof entry>[];
  favourites: ReturnType<typeof favourite>[];
  starts: Record<string, unknown>[];
  stops: number;
  patches: { id: string; body: Record<string, unknown> }[];
  approvals: { id: string; userId: string; weekStart: string; status: "pending" | "approved" | "rejected" }[];
}

/** Answers the companion's reads from `state` and records its timer writes. */
export function serveCompanion(initial: Partial<FakeService> = {}): FakeService {
  const state: FakeService = {
    projects: [{ id: "p1", name: "Acme", isActive: true }],
    tasks: [{ id: "t1", name: "Build" }],
    phases: [],
    assignments: [],
    workItems: [],
    myWork: { configured: false, reportName: null, items: [] },
    creates: [],
    favouriteCreates: [],
    entries: [],
    favourites: [],
    starts: [],
    stops: 0,
    patches: [],
    approvals: [],
    ...initial,
  };
  server.use(
    http.get(`${API}/time-entries`, () => HttpResponse.json(state.entries)),
    http.get(`${API}/favourites`, () => HttpResponse.json(state.favourites)),
    http.get(`${API}/projects`, () => HttpResponse.json(state.projects)),
    http.get(`${API}/tasks`, () => HttpResponse.json(state.tasks)),
    http.get(`${API}/approvals`, () => HttpResponse.json(state.approvals)),
    http.get(`${API}/phases`, () => HttpResponse.json(state.phases)),
    http.get(`${API}/task-assignments`, () => HttpResponse.json(state.assignments)),
    http.get(`${API}/work-items`, () => HttpResponse.json(state.workItems)),
    http.get(`${API}/smartsheet/my-work-report/items`, () => HttpResponse.json(state.myWork)),
    http.post(`${API}/time-entries`, async ({ request }) => {
      const body = (await request.json()) as Record<string, unknown>;
      state.creates.push(body);
      const created = entry({ id: `c${state.creates.length}`, projectId: body.project_id, taskId: body.task_id, hoursSeconds: body.hours_seconds });
      state.entries = [...state.entries, created];
      return HttpResponse.json(created);
    }),
    http.post(`${API}/favourites`, async ({ request }) => {
      const body = (await request.json()) as Record<string, unknown>;
      state.favouriteCreates.push(body);
      const created = favourite(`f${90 + state.favouriteCreates.length}`, { projectId: body.project_id, taskId: body.task_id, label: body.label });
      state.favourites = [...state.favourites, created];
      return HttpResponse.json(created);
    }),
    http.post(`${API}/favourites/reorder`, async ({ request }) => {
      const { ids } = (await request.json()) as { ids: string[] };
      state.favourites = ids.map((id) => state.favourites.find((f) => f.id === id)!).filter(Boolean);
      return new HttpResponse(null, { status: 204 });
    }),
    http.get(`${API}/orgs/me`, () => HttpResponse.json(orgSettings())),
    http.get(`${BROWSER_API}/orgs/me`, () => HttpResponse.json(orgSettings())),
    http.get(`${API}/me/daily-progress`, () => HttpResponse.json({ totalTargetSeconds: 0, totalLoggedSeconds: 0 })),
    http.get(`${BROWSER_API}/me/daily-progress`, () => HttpResponse.json({ totalTargetSeconds: 0, totalLoggedSeconds: 0 })),
    http.post(`${API}/time-entries/timer/start`, async ({ request }) => {
      const body = (await request.json()) as Record<string, unknown>;
      state.starts.push(body);
      const elapsed = typeof body.hours_seconds === "number" ? body.hours_seconds : 0;
      const started = entry({
        id: `e${state.entries.length + 2}`,
        projectId: body.project_id,
        taskId: body.task_id,
        isRunning: true,
        timerStartedAt: new Date(Date.now() - elapsed * 1000).toISOString(),
      });
      state.entries = [...state.entries.map((e) => ({ ...e, isRunning: false })), started];
      return HttpResponse.json(started);
    }),
    http.post(`${API}/time-entries/timer/stop`, () => {
      state.stops += 1;
      const running = state.entries.find((e) => e.isRunning);
      if (!running) return HttpResponse.json({ error: "No timer running" }, { status: 404 });
      const stopped = { ...running, isRunning: false };
      state.entries = state.entries.map((e) => (e.id === running.id ? stopped : e));
      return HttpResponse.json(stopped);
    }),
    http.patch(`${API}/time-entries/:id`, async ({ params, request }) => {
      const body = (await request.json()) as Record<string, unknown>;
      state.patches.push({ id: String(params.id), body });
      const changed = state.entries.find((e) => e.id === params.id);
      return HttpResponse.json({ ...changed, ...(typeof body.hours_seconds === "number" ? { hoursSeconds: body.hours_seconds } : {}) });
    }),
  );
  return state;
}

export function renderTrack(path = "/track") {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <TrackPage />
    </MemoryRouter>,
  );
}

import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { TimerHero } from "./TimerHero";
import { RunningTimerEditControl } from "./RunningTimerEditControl";
import { useRecentEntries } from "./useRecentEntries";
import { clockPreferencesKey } from "../../lib/time/clockPreferences";
import { RECENTS_CACHE_KEY } from "../../lib/time/quickAdd";
import { clearSession } from "../../lib/session/session";
import { API, server, setupMswServer } from "../../test/msw";
import { signIn, user as sessionUser } from "../../test/fixtures";

setupMswServer();

beforeEach(() => {
  localStorage.clear();
  signIn();
});
afterEach(() => clearSession());

const started = new Date(Date.now() - 65 * 60_000);
const hh = String(started.getHours()).padStart(2, "0");
const mm = String(started.getMinutes()).padStart(2, "0");

describe("TimerHero", () => {
  it("shows the context, notes, the person's clock style, when it started, and a stop button that reads Stopping… while busy", async () => {
    localStorage.setItem(clockPreferencesKey(sessionUser.id), JSON.stringify({ style: "pop", showSeconds: false, size: "large" }));
    const onStop = vi.fn();
    const user = userEvent.setup();
    const entry = { projectId: "p1", notes: "Homepage", timerStartedAt: started.toISOString() };
    const { rerender } = render(<TimerHero entry={entry} projectName="Website" activityName="Design" onStop={onStop} />);
    expect(screen.getByText("Recording")).toBeInTheDocument();
    expect(screen.getByText("Website · Design")).toBeInTheDocument();
    expect(screen.getByText("Homepage")).toBeInTheDocument();
    const clock = screen.getByRole("timer");
    expect(clock).toHaveClass("animated-clock--pop", "animated-clock--size-large");
    expect(clock).toHaveAttribute("data-clock-value", "1:05");
    expect(screen.getByText(`Started at ${hh}:${mm}`)).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Stop timer" }));
    expect(onStop).toHaveBeenCalled();

    rerender(<TimerHero entry={{ ...entry, timerStartedAt: null }} projectName="Website" activityName="Design" onStop={onStop} stopping compact />);
    expect(screen.queryByText("Recording")).not.toBeInTheDocument();
    expect(screen.getByRole("timer")).toHaveAttribute("data-clock-value", "0:00");
    expect(screen.queryByText(/Started at/)).not.toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Stopping…" })).toBeDisabled();
  });
});

describe("RunningTimerEditControl", () => {
  it("opens with the elapsed time and notes, refuses a bad duration, and saves trimmed notes (empty as null)", async () => {
    let body: unknown;
    server.use(
      http.patch(`${API}/time-entries/e1`, async ({ request }) => {
        body = await request.json();
        return HttpResponse.json({ id: "e1", userId: "u", projectId: "p", taskId: "t", spentDate: "2026-03-02", hoursSeconds: 0, billable: true, isRunning: true, timerStartedAt: started.toISOString(), notes: null });
      }),
    );
    const onSaved = vi.fn();
    const user = userEvent.setup();
    render(<RunningTimerEditControl entry={{ id: "e1", notes: "Draft", timerStartedAt: started.toISOString() }} onSaved={onSaved} />);
    await user.click(screen.getByRole("button", { name: "Adjust elapsed time" }));
    expect(screen.getByRole("textbox", { name: "Elapsed hours" })).toHaveValue("1");
    expect(screen.getByRole("textbox", { name: "Elapsed minutes" })).toHaveValue("05");
    expect(screen.getByRole("textbox", { name: "Notes" })).toHaveValue("Draft");

    await user.clear(screen.getByRole("textbox", { name: "Elapsed hours" }));
    await user.type(screen.getByRole("textbox", { name: "Elapsed hours" }), "2");
    await user.clear(screen.getByRole("textbox", { name: "Notes" }));
    await user.type(screen.getByRole("textbox", { name: "Notes" }), "   {Enter}");
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    expect(body).toEqual({ hours_seconds: 2 * 3600 + 5 * 60, notes: null });
    expect(screen.getByRole("button", { name: "Adjust elapsed time" })).toBeInTheDocument();
  });

  it("shows the failure and stays open; Escape closes", async () => {
    server.use(http.patch(`${API}/time-entries/e1`, () => HttpResponse.json({ error: "APPROVAL_LOCKED", message: "Locked week" }, { status: 409 })));
    const user = userEvent.setup();
    render(<RunningTimerEditControl entry={{ id: "e1", notes: null, timerStartedAt: started.toISOString() }} onSaved={() => {}} />);
    await user.click(screen.getByRole("button", { name: "Adjust elapsed time" }));
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Locked week");
    await user.type(screen.getByRole("textbox", { name: "Notes" }), "{Escape}");
    expect(screen.queryByRole("group", { name: "Adjust elapsed time" })).not.toBeInTheDocument();
  });
});

function Recents() {
  const { recents } = useRecentEntries();
  return <output aria-label="recents">{recents.map((r) => r.taskName).join(",")}</output>;
}

describe("recents", () => {
  const recent = (taskName: string) => ({ projectId: "p", projectName: "P", phaseId: null, phaseName: null, taskId: taskName, taskName, billable: true });

  it("start from the cache and replace it with the Service's answer", async () => {
    localStorage.setItem(RECENTS_CACHE_KEY, JSON.stringify([recent("Cached")]));
    server.use(http.get(`${API}/time-entries/recent`, () => HttpResponse.json([recent("Fresh")])));
    render(<Recents />);
    expect(screen.getByRole("status", { name: "recents" })).toHaveTextContent("Cached");
    await waitFor(() => expect(screen.getByRole("status", { name: "recents" })).toHaveTextContent("Fresh"));
    expect(JSON.parse(localStorage.getItem(RECENTS_CACHE_KEY)!)).toEqual([recent("Fresh")]);
  });

  it("keep the cached list when the request fails", async () => {
    localStorage.setItem(RECENTS_CACHE_KEY, JSON.stringify([recent("Cached")]));
    let asked = false;
    server.use(
      http.get(`${API}/time-entries/recent`, () => {
        asked = true;
        return HttpResponse.json({ error: "down" }, { status: 500 });
      }),
    );
    render(<Recents />);
    await waitFor(() => expect(asked).toBe(true));
    expect(screen.getByRole("status", { name: "recents" })).toHaveTextContent("Cached");
    expect(JSON.parse(localStorage.getItem(RECENTS_CACHE_KEY)!)).toEqual([recent("Cached")]);
  });
});

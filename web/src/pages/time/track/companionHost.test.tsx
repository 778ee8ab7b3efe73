import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { DESKTOP_PREFERENCE_KEYS } from "../../../lib/desktop/preferences";
import { entry, favourite, renderTrack, serveCompanion, setupCompanionTests } from "./companionTestKit";

const fake = setupCompanionTests();

/** Loaded and listening: events sent before the subscriptions exist are lost, as with the real fake.host. */
async function ready(status: "Recording" | "No timer running") {
  await screen.findByText(status);
  await waitFor(() => expect(fake.host.listenerCount()).toBe(4));
}

const running = (overrides = {}) => entry({ id: "run", isRunning: true, hoursSeconds: 600, timerStartedAt: new Date(Date.now() - 600_000).toISOString(), ...overrides });

describe("the host's timer mirror and tray menu", () => {
  it("mirrors the running timer and the startable displayed favourites, and follows a stop", async () => {
    const service = serveCompanion({
      entries: [running()],
      favourites: [favourite("f1", { label: "Deep work" }), favourite("f2", { unavailableReason: "Project archived" }), favourite("f3"), favourite("f4")],
    });
    renderTrack();
    await waitFor(() => expect(fake.host.calls("timer_set_recording")).toContainEqual({ recording: true, label: "Acme · Build" }));
    // Three displayed; the unavailable one never reaches the tray.
    await waitFor(() =>
      expect(fake.host.calls("timer_set_recents").at(-1)).toEqual({
        items: [
          { id: "f1", label: "Deep work — Acme · Build" },
          { id: "f3", label: "Acme · Build" },
        ],
      }),
    );
    // Before the first load nothing claimed that no timer runs.
    expect(fake.host.calls("timer_set_recording")[0]).toEqual({ recording: true, label: "Acme · Build" });
    await waitFor(() => expect(fake.host.listenerCount()).toBe(4));

    act(() => fake.host.emit("tray-toggle-timer"));
    await waitFor(() => expect(fake.host.calls("timer_set_recording").at(-1)).toEqual({ recording: false, label: null }));
    expect(service.stops).toBe(1);
  });

  it.each([
    ["the popover's page drives the tray", "popover", 1],
    ["the hidden main window's page leaves the tray alone", "main", 0],
  ])("%s", async (_, window, published) => {
    fake.host.answers["window.label"] = window;
    serveCompanion({ entries: [running()], favourites: [favourite("f1")] });
    renderTrack();
    await ready("Recording");
    await waitFor(() => expect(fake.host.facility).toHaveBeenCalledWith("window.label", {}));
    await waitFor(() => expect(fake.host.calls("timer_set_recents").length).toBeGreaterThanOrEqual(published));
    await act(async () => {
      await Promise.resolve();
    });
    expect(fake.host.calls("timer_set_recording")).toHaveLength(published);
    expect(fake.host.calls("timer_set_recents")).toHaveLength(published);
  });

  it("sends the tray menu again when the displayed favourites change", async () => {
    serveCompanion({ favourites: [favourite("f1"), favourite("f2", { label: "Review" })] });
    renderTrack();
    await waitFor(() => expect(fake.host.calls("timer_set_recents")).toHaveLength(1));
    await userEvent.click(screen.getByRole("button", { name: "Manage favourites" }));
    await userEvent.click(await screen.findByRole("checkbox", { name: /Review/ }));
    await waitFor(() => expect(fake.host.calls("timer_set_recents").at(-1)).toEqual({ items: [{ id: "f1", label: "Acme · Build" }] }));
  });
});

describe("a timer the Service stopped at its 24-hour limit", () => {
  it.each([
    ["a tray stop that comes back capped at a day", 86_400, true],
    ["a tray stop a second below the limit", 86_399, false],
  ])("%s: announced politely only at the limit", async (_, hoursSeconds, announced) => {
    const service = serveCompanion({ entries: [running({ hoursSeconds })] });
    renderTrack();
    await ready("Recording");
    act(() => fake.host.emit("tray-toggle-timer"));
    await screen.findByText("No timer running");
    expect(service.stops).toBe(1);
    const notice = document.querySelector(".companion-notice");
    expect(notice).toHaveAttribute("role", "status");
    expect(notice).toHaveAttribute("aria-live", "polite");
    if (announced) {
      expect(notice).toHaveTextContent("Your timer ran for 24 hours, so it was stopped at the 24-hour limit.");
      await userEvent.click(within(notice as HTMLElement).getByRole("button", { name: "Dismiss" }));
    }
    expect(notice).toBeEmptyDOMElement();
  });
});

describe("tray events", () => {
  it("does nothing on toggle when no timer runs", async () => {
    const service = serveCompanion({ favourites: [favourite("f1")] });
    renderTrack();
    await ready("No timer running");
    act(() => fake.host.emit("tray-toggle-timer"));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(service.stops).toBe(0);
    expect(service.starts).toEqual([]);
  });

  it.each([
    ["resume-recent starts the named displayed favourite", "tray-resume-recent", "f3", "t3"],
    ["resume-latest starts the first available displayed favourite", "tray-resume-latest", null, "t2"],
  ])("%s", async (_, event, payload, task) => {
    const service = serveCompanion({
      favourites: [
        favourite("f1", { unavailableReason: "Archived" }),
        favourite("f2", { taskId: "t2", notes: "standup", defaultDurationSeconds: 300 }),
        favourite("f3", { taskId: "t3" }),
        favourite("f4", { taskId: "t4" }),
      ],
    });
    renderTrack();
    await ready("No timer running");
    act(() => fake.host.emit(event, payload));
    await waitFor(() => expect(service.starts).toHaveLength(1));
    expect(service.starts[0]).toMatchObject({ project_id: "p1", task_id: task, phase_id: null });
    if (task === "t2") expect(service.starts[0]).toMatchObject({ notes: "standup", hours_seconds: 300, billable: true });
  });

  it("ignores a resume of a favourite that is not displayed", async () => {
    const service = serveCompanion({ favourites: [favourite("f1"), favourite("f2"), favourite("f3"), favourite("f4")] });
    renderTrack();
    await ready("No timer running");
    act(() => fake.host.emit("tray-resume-recent", "f4"));
    act(() => fake.host.emit("tray-resume-recent", 17));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(service.starts).toEqual([]);
  });

  it("releases its subscriptions on unmount, also those that resolve after it", async () => {
    serveCompanion();
    const early = renderTrack();
    // Unmounted before the bridge module has even loaded.
    early.unmount();
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(fake.host.listenerCount()).toBe(0);

    const view = renderTrack();
    await waitFor(() => expect(fake.host.listenerCount()).toBe(4));
    view.unmount();
    expect(fake.host.listenerCount()).toBe(0);
  });
});

describe("idle detection", () => {
  it("ignores idle reports while detection is off", async () => {
    localStorage.setItem(DESKTOP_PREFERENCE_KEYS.idleMinutes, "0");
    serveCompanion({ entries: [running()] });
    renderTrack();
    await ready("Recording");
    act(() => fake.host.emit("idle-detected", 900));
    expect(screen.queryByText(/You’ve been idle/)).not.toBeInTheDocument();
  });

  it("keeps the time on Keep", async () => {
    serveCompanion({ entries: [running()] });
    renderTrack();
    await ready("Recording");
    act(() => fake.host.emit("idle-detected", "3725"));
    expect(await screen.findByText("You’ve been idle for 62:05. Keep this time, or discard it?")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Keep" })).toHaveFocus();
    await userEvent.click(screen.getByRole("button", { name: "Keep" }));
    expect(screen.queryByText(/You’ve been idle/)).not.toBeInTheDocument();
  });

  it("discarding more idle time than the timer ran leaves the entry at zero and carries on in a new timer", async () => {
    const service = serveCompanion({ entries: [running({ notes: "Specs", billable: false })] });
    renderTrack();
    await ready("Recording");
    act(() => fake.host.emit("idle-detected", 900));
    await userEvent.click(await screen.findByRole("button", { name: "Discard idle time" }));
    await waitFor(() => expect(service.starts).toHaveLength(1));
    expect(service.stops).toBe(1);
    expect(service.patches).toEqual([{ id: "run", body: { hours_seconds: 0 } }]);
    expect(service.starts[0]).toMatchObject({ project_id: "p1", task_id: "t1", notes: "Specs", billable: false });
    await waitFor(() => expect(screen.queryByText(/You’ve been idle/)).not.toBeInTheDocument());
    expect(document.querySelector(".companion-notice")).toBeEmptyDOMElement();
  });

  it("tells the person when the timer the idle time is cut from had reached the 24-hour limit", async () => {
    const service = serveCompanion({ entries: [running({ hoursSeconds: 86_400 })] });
    renderTrack();
    await ready("Recording");
    act(() => fake.host.emit("idle-detected", 900));
    await userEvent.click(await screen.findByRole("button", { name: "Discard idle time" }));
    await waitFor(() => expect(service.starts).toHaveLength(1));
    expect(service.patches).toEqual([{ id: "run", body: { hours_seconds: 85_500 } }]);
    expect(await screen.findByText(/stopped at the 24-hour limit/)).toBeInTheDocument();
  });

  it.each([
    ["stopped from the tray", "tray-toggle-timer"],
    ["replaced by a favourite from the tray", "tray-resume-latest"],
  ])("closes the prompt when its timer is %s, and never cuts a later timer", async (_, event) => {
    const service = serveCompanion({ entries: [running()], favourites: [favourite("f1", { taskId: "t2" })] });
    renderTrack();
    await ready("Recording");
    act(() => fake.host.emit("idle-detected", 900));
    expect(await screen.findByRole("button", { name: "Discard idle time" })).toBeInTheDocument();

    act(() => fake.host.emit(event));
    await waitFor(() => expect(service.stops + service.starts.length).toBe(1));
    await waitFor(() => expect(screen.queryByText(/You’ve been idle/)).not.toBeInTheDocument());
    if (event === "tray-toggle-timer") {
      await screen.findByText("No timer running");
      // Later, a favourite starts from the tray: the old question stays closed.
      act(() => fake.host.emit("tray-resume-latest"));
      await waitFor(() => expect(service.starts).toHaveLength(1));
    }
    // The view shows the new timer (the tray mirrors it) before the check.
    await waitFor(() => expect(fake.host.calls("timer_set_recording").at(-1)).toEqual({ recording: true, label: "Acme" }));
    expect(screen.queryByText(/You’ve been idle/)).not.toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Discard idle time" })).not.toBeInTheDocument();
    expect(service.patches).toEqual([]);
  });

  it("restarts the tray's count after a discard, although the new timer has the same label", async () => {
    serveCompanion({ entries: [running()] });
    renderTrack();
    await ready("Recording");
    await waitFor(() => expect(fake.host.calls("timer_set_recording")).toEqual([{ recording: true, label: "Acme · Build" }]));
    act(() => fake.host.emit("idle-detected", 120));
    await userEvent.click(await screen.findByRole("button", { name: "Discard idle time" }));
    // The host keeps the start of a mirror that goes on recording: only a
    // stop and a start make it count from the new timer's start.
    await waitFor(() =>
      expect(fake.host.calls("timer_set_recording")).toEqual([
        { recording: true, label: "Acme · Build" },
        { recording: false, label: null },
        { recording: true, label: "Acme · Build" },
      ]),
    );
  });

  it("shows no prompt without a running timer, and reads anything but a number as no idle time", async () => {
    serveCompanion();
    renderTrack();
    await ready("No timer running");
    act(() => fake.host.emit("idle-detected", 600));
    act(() => fake.host.emit("idle-detected", { seconds: 600 }));
    expect(screen.queryByText(/You’ve been idle/)).not.toBeInTheDocument();
  });
});

describe("the popover's header", () => {
  it("drags from anywhere but a button and hides the window on close", async () => {
    serveCompanion();
    renderTrack();
    const status = await screen.findByText("No timer running");
    fireEvent.mouseDown(status, { button: 0 });
    fireEvent.mouseDown(status, { button: 2 });
    fireEvent.mouseDown(screen.getByRole("button", { name: "Settings" }), { button: 0 });
    await waitFor(() => expect(fake.host.facility.mock.calls.filter(([op]) => op === "window.start_dragging")).toHaveLength(1));
    expect(status.closest("header")).toHaveAttribute("title", "Drag to move window");
    expect(document.title).toBe("Velmora Time");
    expect(fake.host.facility).toHaveBeenCalledWith("window.set_title", { title: "Velmora Time" });

    await userEvent.click(screen.getByRole("button", { name: "Close window" }));
    await waitFor(() => expect(fake.host.facility).toHaveBeenCalledWith("window.hide", {}));
  });

  it("lets the settings panel take the place of the body until it is closed", async () => {
    serveCompanion();
    renderTrack();
    await ready("No timer running");
    await userEvent.click(screen.getByRole("button", { name: "Settings" }));
    expect(screen.getByRole("dialog", { name: "Settings" })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Manage favourites" })).not.toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Close settings" }));
    expect(screen.getByRole("button", { name: "Manage favourites" })).toBeInTheDocument();
  });
});

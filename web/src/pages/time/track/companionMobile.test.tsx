// The companion inside the mobile shell. The surface is decided once per
// page from the user agent, so this file runs with a phone's throughout.
import { act, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { NOTIFICATION_WARNINGS } from "../../../lib/companion/timerNotification";
import { entry, renderTrack, serveCompanion, setupCompanionTests } from "./companionTestKit";

const fake = setupCompanionTests(() => ({ "notification.is_permission_granted": true, take_pending_native_events: [] }));
beforeAll(() => {
  vi.spyOn(navigator, "userAgent", "get").mockReturnValue("Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36");
});

const startedAt = new Date(Date.now() - 600_000).toISOString();
const running = () => entry({ id: "run", isRunning: true, timerStartedAt: startedAt });

describe("the companion on a phone", () => {
  it.each([
    ["Start timer", "starts"],
    ["Add completed time", "creates"],
  ] as const)("has no identity area or footer, and its form's %s button %s", async (button, kind) => {
    const service = serveCompanion();
    renderTrack();
    await userEvent.click(await screen.findByRole("button", { name: "Add time" }));
    const form = within(screen.getByRole("form", { name: "Add time" }));
    expect(document.documentElement.dataset.surface).toBe("mobile-app");
    expect(screen.queryByText("No timer running")).not.toBeInTheDocument();
    expect(screen.queryByText("Synced")).not.toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Open Velmora Time" })).not.toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Close window" })).not.toBeInTheDocument();
    expect(form.getByRole("button", { name: "Start timer" })).toHaveAttribute("type", "submit");

    await userEvent.selectOptions(form.getByRole("combobox", { name: "Activity" }), "Build");
    await userEvent.type(form.getByRole("textbox", { name: "Duration minutes" }), "15");
    await userEvent.click(form.getByRole("button", { name: button }));
    await waitFor(() => expect(service[kind]).toHaveLength(1));
    expect(service[kind][0]).toMatchObject({ project_id: "p1", task_id: "t1", hours_seconds: 900 });
    expect(service[kind === "starts" ? "creates" : "starts"]).toEqual([]);
  });

  it("shows the running timer in the device's notifications and takes it away on stop", async () => {
    serveCompanion({ entries: [running()] });
    renderTrack();
    await waitFor(() => expect(fake.host.calls("start_timer_notification")).toEqual([{ description: "Acme · Build", startedAtMs: Date.parse(startedAt) }]));
    await userEvent.click(screen.getAllByRole("button", { name: "Stop timer" })[0]!);
    await waitFor(() => expect(fake.host.calls("stop_timer_notification")).toHaveLength(1));
  });

  it.each([
    ["permission refused", { "notification.is_permission_granted": false, "notification.request_permission": "denied" }, NOTIFICATION_WARNINGS.denied],
    ["permission left undecided", { "notification.is_permission_granted": false, "notification.request_permission": "prompt" }, NOTIFICATION_WARNINGS.notObtained],
    ["the notification refused", { start_timer_notification: new Error("unsupported") }, NOTIFICATION_WARNINGS.startFailed],
  ])("warns when %s, and tries again on request", async (_, answers, warning) => {
    Object.assign(fake.host.answers, answers);
    serveCompanion({ entries: [running()] });
    renderTrack();
    expect(await screen.findByText(warning)).toBeInTheDocument();

    Object.assign(fake.host.answers, { "notification.is_permission_granted": true, start_timer_notification: null });
    const before = fake.host.calls("start_timer_notification").length;
    await userEvent.click(screen.getByRole("button", { name: "Try notifications again" }));
    await waitFor(() => expect(fake.host.calls("start_timer_notification")).toHaveLength(before + 1));
    expect(screen.queryByText(warning)).not.toBeInTheDocument();
  });

  it("stops the timer once for two stop requests in quick succession", async () => {
    const service = serveCompanion({ entries: [running()] });
    renderTrack();
    await screen.findAllByRole("button", { name: "Stop timer" });
    await waitFor(() => expect(fake.host.listenerCount()).toBe(2));
    fake.host.answers.take_pending_native_events = [{ type: "timer-stop-requested" }];
    act(() => {
      fake.host.emit("timer-stop-requested");
      fake.host.emit("timer-stop-requested");
    });
    await waitFor(() => expect(service.stops).toBe(1));
    await waitFor(() => expect(screen.queryByRole("button", { name: "Stop timer" })).not.toBeInTheDocument());
    expect(service.stops).toBe(1);
  });

  it("closes the topmost panel on Android's back button and goes to the background from home", async () => {
    serveCompanion();
    renderTrack();
    await userEvent.click(await screen.findByRole("button", { name: "Add time" }));
    await userEvent.click(screen.getByRole("button", { name: "Settings" }));
    await waitFor(() => expect(fake.host.listenerCount()).toBe(2));

    act(() => fake.host.emit("android-back-button"));
    expect(screen.queryByRole("dialog", { name: "Settings" })).not.toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Close entry form" })).toBeInTheDocument();
    act(() => fake.host.emit("android-back-button"));
    expect(await screen.findByRole("button", { name: "Add time" })).toHaveAttribute("aria-expanded", "false");
    expect(fake.host.calls("move_app_to_background")).toEqual([]);
    act(() => fake.host.emit("android-back-button"));
    await waitFor(() => expect(fake.host.calls("move_app_to_background")).toHaveLength(1));
  });
});

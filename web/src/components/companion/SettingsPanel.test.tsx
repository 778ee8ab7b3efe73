import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { DESKTOP_PREFERENCE_KEYS } from "../../lib/desktop/preferences";
import { surfaceCapabilities } from "../../lib/surface";
import { installFakeHost, removeFakeHost } from "../../pages/time/track/companionTestKit";
import { SettingsPanel } from "./SettingsPanel";

const desktop = surfaceCapabilities(true, "Mozilla/5.0 (X11; Linux x86_64)");
const browser = surfaceCapabilities(false, "Mozilla/5.0 (X11; Linux x86_64)");

beforeEach(() => localStorage.clear());
afterEach(() => removeFakeHost());

function renderPanel(capabilities = desktop) {
  const onClose = vi.fn();
  const onSignOut = vi.fn();
  render(<SettingsPanel capabilities={capabilities} onClose={onClose} onSignOut={onSignOut} />);
  return { onClose, onSignOut };
}

describe("desktop settings", () => {
  it("applies each change at once and stores it when the host accepts", async () => {
    const host = installFakeHost({ "app.version": "1.4.2", "autostart.is_enabled": false });
    renderPanel();
    expect(await screen.findByText("1.4.2")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Close settings" })).toHaveFocus();

    const launch = screen.getByRole("checkbox", { name: "Launch at login" });
    await waitFor(() => expect(launch).toBeEnabled());
    await userEvent.click(launch);
    expect(await screen.findByText("Launch at login enabled.")).toBeInTheDocument();
    expect(host.facility).toHaveBeenCalledWith("autostart.enable", {});
    expect(launch).toBeChecked();

    fireEvent.change(screen.getByRole("slider", { name: "Idle detection minutes" }), { target: { value: "12" } });
    expect(await screen.findByText("Idle detection updated.")).toBeInTheDocument();
    expect(host.calls("idle_set_threshold")).toEqual([{ minutes: 12 }]);
    expect(screen.getByText("12 min")).toBeInTheDocument();
    expect(localStorage.getItem(DESKTOP_PREFERENCE_KEYS.idleMinutes)).toBe("12");

    await userEvent.selectOptions(screen.getByRole("combobox", { name: "Visibility" }), "System tray");
    expect(await screen.findByText("Visibility updated.")).toBeInTheDocument();
    expect(host.calls("set_visibility_mode")).toEqual([{ mode: "system_tray" }]);
    expect(localStorage.getItem(DESKTOP_PREFERENCE_KEYS.visibility)).toBe('"system_tray"');

    await userEvent.selectOptions(screen.getByRole("combobox", { name: "Show / hide shortcut" }), "Alt + Shift T");
    expect(await screen.findByText("Shortcut updated.")).toBeInTheDocument();
    expect(host.calls("set_global_shortcut")).toEqual([{ shortcut: "Alt+Shift+T" }]);
  });

  it("puts each value back with its message when the host refuses", async () => {
    const refused = new Error("refused");
    installFakeHost({
      "autostart.is_enabled": true,
      "autostart.disable": refused,
      idle_set_threshold: refused,
      set_visibility_mode: refused,
      set_global_shortcut: refused,
    });
    renderPanel();
    const launch = screen.getByRole("checkbox", { name: "Launch at login" });
    await waitFor(() => expect(launch).toBeChecked());
    await userEvent.click(launch);
    expect(await screen.findByText("Launch at login could not be changed.")).toBeInTheDocument();
    expect(launch).toBeChecked();

    const slider = screen.getByRole("slider", { name: "Idle detection minutes" });
    fireEvent.change(slider, { target: { value: "0" } });
    expect(await screen.findByText("Idle detection could not be changed.")).toBeInTheDocument();
    expect(slider).toHaveValue("5");
    expect(screen.getByText("5 min")).toBeInTheDocument();
    expect(localStorage.getItem(DESKTOP_PREFERENCE_KEYS.idleMinutes)).toBeNull();

    const visibility = screen.getByRole("combobox", { name: "Visibility" });
    await userEvent.selectOptions(visibility, "Taskbar");
    expect(await screen.findByText("Visibility could not be changed.")).toBeInTheDocument();
    expect(visibility).toHaveValue("both");

    const shortcut = screen.getByRole("combobox", { name: "Show / hide shortcut" });
    await userEvent.selectOptions(shortcut, "Ctrl + Alt + T");
    expect(await screen.findByText("That shortcut is unavailable. Your previous shortcut is still active.")).toBeInTheDocument();
    expect(shortcut).toHaveValue("Ctrl+Shift+T");
    expect(localStorage.getItem(DESKTOP_PREFERENCE_KEYS.shortcut)).toBeNull();
  });

  it("closes on Escape and signs out", async () => {
    installFakeHost();
    const { onClose, onSignOut } = renderPanel();
    await userEvent.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalledTimes(1);
    await userEvent.click(screen.getByRole("button", { name: "Sign out" }));
    expect(onSignOut).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("link", { name: "Privacy policy" })).not.toBeInTheDocument();
  });
});

describe("settings in a browser", () => {
  it("offers no desktop preferences, reads the version as web and links the public pages", async () => {
    renderPanel(browser);
    expect(await screen.findByText("web")).toBeInTheDocument();
    expect(screen.queryByRole("checkbox", { name: "Launch at login" })).not.toBeInTheDocument();
    expect(screen.queryByRole("slider")).not.toBeInTheDocument();
    expect(screen.getByRole("link", { name: "Privacy policy" })).toHaveAttribute("href", expect.stringMatching(/\/privacy$/));
    expect(screen.getByRole("link", { name: "Support" })).toHaveAttribute("href", expect.stringMatching(/\/contact$/));
  });
});

describe("settings on a phone", () => {
  const phone = surfaceCapabilities(true, "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0)");

  it.each([
    ["granted", "Timer notifications are enabled."],
    ["denied", "Notifications are still off. Allow them in Android settings, then try again."],
  ])("asks for notification permission (%s) and offers no desktop preferences", async (answer, text) => {
    const host = installFakeHost({ "app.version": "2.0.0", "notification.request_permission": answer });
    renderPanel(phone);
    expect(await screen.findByText("2.0.0")).toBeInTheDocument();
    expect(screen.queryByRole("checkbox", { name: "Launch at login" })).not.toBeInTheDocument();
    expect(screen.getByRole("link", { name: "Support" })).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Enable notifications" }));
    expect(await screen.findByText(text)).toBeInTheDocument();
    expect(host.facility).toHaveBeenCalledWith("notification.request_permission", {});
  });
});

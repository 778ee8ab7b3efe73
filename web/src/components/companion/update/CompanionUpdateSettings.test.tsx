import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { installFakeUpdater, removeFakeUpdater, type FakeUpdater } from "../../../lib/companion/updaterTestKit";
import { CompanionUpdateSettings } from "./CompanionUpdateSettings";

let fake: FakeUpdater;

afterEach(() => removeFakeUpdater());

function renderRow(target?: string | null) {
  render(<CompanionUpdateSettings target={target} />);
  const row = screen.getByRole("group", { name: "Updates" });
  return { row, check: within(row).getByRole("button", { name: "Check for updates" }), status: within(row).getByRole("status") };
}

describe("the settings update row", () => {
  it("says so when the app is up to date, and is busy while checking", async () => {
    fake = installFakeUpdater(null);
    let answer!: (value: null) => void;
    fake.host.facility.mockImplementationOnce(() => new Promise<null>((resolve) => (answer = resolve)));
    const { row, check, status } = renderRow("macos-universal");
    await userEvent.click(check);
    expect(within(row).getByRole("button", { name: "Checking…" })).toBeDisabled();
    await waitFor(() => expect(fake.host.facility).toHaveBeenCalledWith("updater.check", { target: "macos-universal" }));
    act(() => answer(null));
    expect(await within(status).findByText("You're on the latest version.")).toBeInTheDocument();
    expect(within(row).getByRole("button", { name: "Check for updates" })).toBeEnabled();
  });

  it("installs what it found and restarts", async () => {
    fake = installFakeUpdater({ version: "1.5.0" });
    const { row, check, status } = renderRow();
    await userEvent.click(check);
    expect(await within(status).findByText("Version 1.5.0 is ready — normally installs in about 10 seconds.")).toBeInTheDocument();
    expect(fake.checks).toEqual([{}]);

    await userEvent.click(within(row).getByRole("button", { name: "Install 1.5.0 now" }));
    await waitFor(() => expect(fake.installing()).toBe(true));
    expect(status).toHaveTextContent("Updating… the app will restart automatically.");
    expect(within(row).getByRole("button", { name: "Check for updates" })).toBeDisabled();
    act(() => fake.finishInstall());
    await waitFor(() => expect(fake.restarts()).toBe(1));
  });

  it.each([
    ["the host's reason", new Error("manifest signature does not verify"), "manifest signature does not verify"],
    ["a fixed text when the host gives none", new Error(""), "Could not check for updates. Please try again."],
  ])("shows a failed check with %s", async (_name, failure, text) => {
    fake = installFakeUpdater(failure);
    const { check, status } = renderRow();
    await userEvent.click(check);
    expect(await within(status).findByText(text)).toBeInTheDocument();
  });

  it("refuses an answer it cannot read rather than offering a nameless version", async () => {
    fake = installFakeUpdater(null);
    fake.host.facility.mockResolvedValueOnce({ version: "" });
    const { row, check, status } = renderRow();
    await userEvent.click(check);
    expect(await within(status).findByText("The update check answered in a form this version cannot read.")).toBeInTheDocument();
    expect(within(row).queryByRole("button", { name: /^Install/ })).not.toBeInTheDocument();
  });

  it.each([
    ["the host's reason", "download was interrupted", "download was interrupted"],
    ["a fixed text when the host gives none", "", "Update failed to install."],
  ])("shows a failed installation with %s", async (_name, reason, text) => {
    fake = installFakeUpdater({ version: "1.5.0" });
    const { row, check, status } = renderRow();
    await userEvent.click(check);
    await userEvent.click(await within(row).findByRole("button", { name: "Install 1.5.0 now" }));
    await waitFor(() => expect(fake.installing()).toBe(true));
    act(() => fake.failInstall(reason));
    expect(await within(status).findByText(text)).toBeInTheDocument();
    expect(fake.restarts()).toBe(0);
  });
});

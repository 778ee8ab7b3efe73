import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { UPDATE_STORAGE_KEYS } from "../../../lib/companion/updaterStorage";
import { installFakeUpdater, removeFakeUpdater, spyConsole, type FakeUpdater } from "../../../lib/companion/updaterTestKit";
import { CompanionUpdateFooter } from "./CompanionUpdateFooter";

let fake: FakeUpdater;

beforeEach(() => localStorage.clear());
afterEach(() => {
  vi.restoreAllMocks();
  removeFakeUpdater();
});

async function openPrompt() {
  render(
    <footer>
      <button type="button">Before</button>
      <CompanionUpdateFooter />
    </footer>,
  );
  return screen.findByRole("dialog", { name: "Update available" });
}

const progressBar = () => screen.getByRole("progressbar", { name: "Update download progress" }) as HTMLProgressElement;

describe("the update prompt", () => {
  it("offers the update, follows the download and restarts", async () => {
    fake = installFakeUpdater({ version: "1.5.0" });
    const dialog = await openPrompt();
    expect(dialog).toHaveAccessibleDescription("A new version (1.5.0) of Velmora Time is ready to install.");
    // Focus moves in the dialog's effect, which may run just after the dialog appears.
    await waitFor(() => expect(within(dialog).getByRole("button", { name: "Later — auto-update in 10 hours" })).toHaveFocus());
    const updateNow = within(dialog).getByRole("button", { name: "Update now" });
    expect(updateNow).toHaveAccessibleDescription("Normally takes about 10 seconds.");

    await userEvent.click(updateNow);
    await waitFor(() => expect(fake.installing()).toBe(true));
    expect(dialog).toHaveAccessibleDescription("Updating to 1.5.0…");
    await waitFor(() => expect(dialog).toHaveFocus());
    expect(progressBar().value).toBe(0);
    expect(within(dialog).getByText("0% — the app will restart automatically.")).toBeInTheDocument();

    act(() => fake.report("Started", { contentLength: 400 }));
    act(() => fake.report("Progress", { chunkLength: 100 }));
    expect(progressBar().value).toBe(25);
    expect(within(dialog).getByText("25% — the app will restart automatically.")).toBeInTheDocument();
    expect(screen.getByRole("status")).toHaveTextContent("Updating… 25%");

    act(() => fake.report("Progress", { chunkLength: 300 }));
    act(() => fake.report("Finished"));
    expect(within(dialog).getByText("100% — the app will restart automatically.")).toBeInTheDocument();
    act(() => fake.finishInstall());
    await waitFor(() => expect(fake.restarts()).toBe(1));
  });

  it("shows 0 % for a download of unknown length until it finishes", async () => {
    fake = installFakeUpdater({ version: "1.5.0" });
    const dialog = await openPrompt();
    await userEvent.click(within(dialog).getByRole("button", { name: "Update now" }));
    await waitFor(() => expect(fake.installing()).toBe(true));
    act(() => fake.report("Started", {}));
    act(() => fake.report("Progress", { chunkLength: 65536 }));
    expect(progressBar().value).toBe(0);
    expect(screen.getByRole("status")).toHaveTextContent("Updating… 0%");
  });

  it("shows a failed installation with the way to try again", async () => {
    spyConsole("error");
    fake = installFakeUpdater({ version: "1.5.0" });
    const dialog = await openPrompt();
    await userEvent.click(within(dialog).getByRole("button", { name: "Update now" }));
    await waitFor(() => expect(fake.installing()).toBe(true));
    act(() => fake.failInstall("signature does not verify"));

    expect(await within(dialog).findByRole("alert")).toHaveTextContent("Update failed to install.");
    await waitFor(() => expect(within(dialog).getByRole("button", { name: "Later" })).toHaveFocus());
    // The footer says it too, with its own way to retry.
    expect(screen.getAllByRole("alert")).toHaveLength(2);
    expect(screen.getByRole("button", { name: "Retry" })).toBeInTheDocument();

    await userEvent.click(within(dialog).getByRole("button", { name: "Try again" }));
    await waitFor(() => expect(fake.installs()).toBe(2));
    expect(dialog).toHaveAccessibleDescription("Updating to 1.5.0…");
  });

  it.each([
    ["Not now", async (dialog: HTMLElement) => userEvent.click(within(dialog).getByRole("button", { name: "Not now" }))],
    ["Escape", async () => userEvent.keyboard("{Escape}")],
    ["a click on the backdrop", async (dialog: HTMLElement) => fireEvent.click(dialog.parentElement!)],
  ])("%s puts the update aside without remembering anything", async (_name, close) => {
    fake = installFakeUpdater({ version: "1.5.0" });
    const dialog = await openPrompt();
    await close(dialog);
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Update available" })).not.toBeInTheDocument();
    expect(localStorage.getItem(UPDATE_STORAGE_KEYS.autoAt)).toBeNull();
    expect(fake.installs()).toBe(0);
  });

  it("Later snoozes for ten hours and leaves the footer link to install sooner", async () => {
    fake = installFakeUpdater({ version: "1.5.0" });
    const dialog = await openPrompt();
    const before = Date.now();
    await userEvent.click(within(dialog).getByRole("button", { name: "Later — auto-update in 10 hours" }));
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(Number(localStorage.getItem(UPDATE_STORAGE_KEYS.autoAt))).toBeGreaterThanOrEqual(before + 36_000_000);

    await userEvent.click(screen.getByRole("button", { name: "Update available" }));
    await waitFor(() => expect(fake.installing()).toBe(true));
    expect(screen.getByRole("status")).toHaveTextContent("Updating… 0%");
    expect(localStorage.getItem(UPDATE_STORAGE_KEYS.autoAt)).toBeNull();
  });

  it("shows nothing when the app is up to date", async () => {
    fake = installFakeUpdater(null);
    render(<CompanionUpdateFooter />);
    await waitFor(() => expect(localStorage.getItem(UPDATE_STORAGE_KEYS.lastCheck)).not.toBeNull());
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(screen.queryByRole("button")).not.toBeInTheDocument();
    expect(screen.getByRole("status")).toBeEmptyDOMElement();
  });
});

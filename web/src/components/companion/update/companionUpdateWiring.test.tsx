import { screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { clearSession } from "../../../lib/session/session";
import { UPDATE_STORAGE_KEYS } from "../../../lib/companion/updaterStorage";
import { installFakeUpdater, removeFakeUpdater, type FakeUpdater } from "../../../lib/companion/updaterTestKit";
import { renderTrack, serveCompanion } from "../../../pages/time/track/companionTestKit";
import { setupMswServer } from "../../../test/msw";
import { signIn } from "../../../test/fixtures";

setupMswServer();
let fake: FakeUpdater;
beforeEach(() => {
  localStorage.clear();
  signIn();
  serveCompanion();
});
afterEach(() => {
  clearSession();
  removeFakeUpdater();
});

describe("the companion view's updater", () => {
  it("offers a found update in the popover, keeps a footer link after Later, and checks from the settings", async () => {
    fake = installFakeUpdater({ version: "1.5.0" });
    renderTrack();
    const dialog = await screen.findByRole("dialog", { name: "Update available" });
    await userEvent.click(within(dialog).getByRole("button", { name: "Later — auto-update in 10 hours" }));
    expect(localStorage.getItem(UPDATE_STORAGE_KEYS.autoAt)).not.toBeNull();
    expect(within(screen.getByRole("contentinfo")).getByRole("button", { name: "Update available" })).toBeInTheDocument();

    await userEvent.click(screen.getByRole("button", { name: "Settings" }));
    const row = await screen.findByRole("group", { name: "Updates" });
    await userEvent.click(within(row).getByRole("button", { name: "Check for updates" }));
    expect(await within(row).findByText("Version 1.5.0 is ready — normally installs in about 10 seconds.")).toBeInTheDocument();
    expect(fake.checks).toHaveLength(2);
  });
});

// The settings panel's "Check for updates": one check whose answer carries the
// way to install what it found.
import { checkForUpdate, downloadAndInstall, restartApp } from "./updaterApi";
import { checkFailureText } from "./updaterState";

export type CompanionUpdateCheck =
  | { kind: "available"; version: string; install: () => Promise<void> }
  | { kind: "up-to-date" }
  | { kind: "error"; message: string };

export async function checkForCompanionUpdate(target?: string): Promise<CompanionUpdateCheck> {
  try {
    const update = await checkForUpdate(target);
    if (!update) return { kind: "up-to-date" };
    return {
      kind: "available",
      version: update.version,
      install: async () => {
        await downloadAndInstall();
        await restartApp();
      },
    };
  } catch (failure) {
    return { kind: "error", message: checkFailureText(failure) };
  }
}

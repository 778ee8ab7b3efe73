// A fake of the host's updater facility on top of the companion's fake
// bridge: the test decides what a check finds and when an installation ends.
import { vi } from "vitest";
import { installFakeHost } from "../../pages/time/track/companionTestKit";
import { UPDATE_PROGRESS_EVENT } from "./updaterApi";

interface Pending {
  resolve: (value: null) => void;
  reject: (failure: unknown) => void;
}

export function installFakeUpdater(found: { version: string } | null | Error = null) {
  const host = installFakeHost();
  let answer: unknown = found;
  let pending: Pending | null = null;
  const checks: Record<string, unknown>[] = [];
  let installs = 0;
  let restarts = 0;
  host.facility.mockImplementation(async (op: string, args: Record<string, unknown>) => {
    if (op === "updater.check") {
      checks.push(args);
      if (answer instanceof Error) throw answer;
      return answer === null ? null : { currentVersion: "1.4.0", target: "linux-x86_64", date: null, body: null, ...(answer as object) };
    }
    if (op === "updater.download_and_install") {
      installs += 1;
      return new Promise<null>((resolve, reject) => {
        pending = { resolve, reject };
      });
    }
    if (op === "process.restart") {
      restarts += 1;
      return null;
    }
    return null;
  });

  const settle = (outcome: "done" | unknown) => {
    const current = pending;
    pending = null;
    if (!current) throw new Error("no installation is running");
    if (outcome === "done") current.resolve(null);
    else current.reject(outcome);
  };

  return {
    host,
    /** What the next checks find: an update, nothing, or a failure. */
    offer: (next: { version: string } | null | Error) => {
      answer = next;
    },
    report: (event: "Started" | "Progress" | "Finished", data?: Record<string, unknown>, window = "popover") =>
      host.emit(UPDATE_PROGRESS_EVENT, data === undefined ? { window, event } : { window, event, data }),
    finishInstall: () => settle("done"),
    failInstall: (text: string) => settle(text),
    installing: () => pending !== null,
    checks,
    installs: () => installs,
    restarts: () => restarts,
  };
}

export type FakeUpdater = ReturnType<typeof installFakeUpdater>;

export { removeFakeHost as removeFakeUpdater } from "../../pages/time/track/companionTestKit";

export const spyConsole = (method: "debug" | "error") => vi.spyOn(console, method).mockImplementation(() => {});

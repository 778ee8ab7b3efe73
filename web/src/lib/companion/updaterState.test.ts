import {
  CHECK_FAILED_TEXT,
  INSTALL_FAILED_TEXT,
  LONGEST_TIMER_MS,
  actionWhenAvailable,
  checkFailureText,
  countDownload,
  defaultUpdateTarget,
  downloadPercentage,
  installFailureText,
  isCheckDue,
  nextUpdateState,
  type CompanionUpdateEvent,
  type CompanionUpdateState,
  type DownloadReport,
} from "./updaterState";

const idle: CompanionUpdateState = { kind: "idle" };
const checking: CompanionUpdateState = { kind: "checking" };
const available: CompanionUpdateState = { kind: "available", version: "1.5.0" };
const downloading: CompanionUpdateState = { kind: "downloading", version: "1.5.0", downloaded: 10, contentLength: 40 };
const failed: CompanionUpdateState = { kind: "error", message: "Update failed to install.", version: "1.4.9" };

describe("update state changes", () => {
  const cases: [string, CompanionUpdateState, CompanionUpdateEvent, CompanionUpdateState][] = [
    ["a check starts from idle", idle, { type: "check-started" }, checking],
    ["a check starts again after a failure", failed, { type: "check-started" }, checking],
    ["a check leaves an offered update offered", available, { type: "check-started" }, available],
    ["a check leaves a download running", downloading, { type: "check-started" }, downloading],
    ["a found update is offered", checking, { type: "check-found", version: "2.0.0" }, { kind: "available", version: "2.0.0" }],
    ["a found update replaces an error", failed, { type: "check-found", version: "2.0.0" }, { kind: "available", version: "2.0.0" }],
    ["no update ends a check", checking, { type: "check-none" }, idle],
    ["a failed check ends quietly", checking, { type: "check-failed" }, idle],
    ["no update withdraws an offer that is already open", available, { type: "check-none" }, idle],
    ["a failed check drops an offer the host no longer holds", available, { type: "check-failed" }, idle],
    ["a failed check keeps the error shown", failed, { type: "check-failed" }, failed],
    ["an install starts at nothing of nothing", available, { type: "install-began", version: "1.5.0" }, { kind: "downloading", version: "1.5.0", downloaded: 0, contentLength: 0 }],
    ["an install restarts a running download", downloading, { type: "install-began", version: null }, { kind: "downloading", version: null, downloaded: 0, contentLength: 0 }],
    ["progress replaces the counts", downloading, { type: "install-progress", downloaded: 30, contentLength: 40 }, { ...downloading, downloaded: 30 }],
    ["progress outside a download is ignored", idle, { type: "install-progress", downloaded: 30, contentLength: 40 }, idle],
    ["a failed install keeps the offered version", available, { type: "install-failed", message: "m" }, { kind: "error", message: "m", version: "1.5.0" }],
    ["a failed install keeps the downloading version", downloading, { type: "install-failed", message: "m" }, { kind: "error", message: "m", version: "1.5.0" }],
    ["a second failure keeps the first version", failed, { type: "install-failed", message: "m" }, { kind: "error", message: "m", version: "1.4.9" }],
    ["a failure with no known update has no version", checking, { type: "install-failed", message: "m" }, { kind: "error", message: "m", version: null }],
    ["dismissing an offer goes idle", available, { type: "dismissed" }, idle],
    ["dismissing an error goes idle", failed, { type: "dismissed" }, idle],
  ];

  it.each(cases)("%s", (_name, from, event, to) => {
    expect(nextUpdateState(from, event)).toEqual(to);
  });
});

describe("download percentage", () => {
  it.each([
    [0, 0, 0],
    [500, 0, 0],
    [500, Number.NaN, 0],
    [500, Number.POSITIVE_INFINITY, 0],
    [500, -10, 0],
    [0, 1000, 0],
    [1, 3, 33],
    [2, 3, 67],
    [5, 1000, 1],
    [4, 1000, 0],
    [1000, 1000, 100],
    [1500, 1000, 100],
    [-5, 1000, 0],
  ])("%d of %d is %d %%", (downloaded, length, percent) => {
    expect(downloadPercentage(downloaded, length)).toBe(percent);
  });
});

describe("download counting", () => {
  const run = (reports: DownloadReport[]) => reports.reduce(countDownload, { downloaded: 0, contentLength: 0 });

  it("adds each chunk to the length the start announced", () => {
    expect(
      run([{ event: "Started", contentLength: 300 }, { event: "Progress", chunkLength: 100 }, { event: "Progress", chunkLength: 50 }, { event: "Finished" }]),
    ).toEqual({ downloaded: 150, contentLength: 300 });
  });

  it("counts an unannounced length as 0, so the percentage stays at 0 until the end", () => {
    const counts = run([{ event: "Started", contentLength: null }, { event: "Progress", chunkLength: 4096 }]);
    expect(counts).toEqual({ downloaded: 4096, contentLength: 0 });
    expect(downloadPercentage(counts.downloaded, counts.contentLength)).toBe(0);
  });
});

describe("when to check and what a found update leads to", () => {
  const now = 1_800_000_000_000;
  const hour = 3_600_000;

  it.each([
    ["never checked", null, true],
    ["checked 30 minutes ago", now - hour / 2, false],
    ["checked exactly an hour ago", now - hour, true],
    ["checked yesterday", now - 24 * hour, true],
  ])("%s: due %s", (_name, last, due) => {
    expect(isCheckDue(last, now)).toBe(due);
  });

  it.each([
    ["no snooze stored: ask", null, { kind: "prompt" }],
    ["snooze ran out two hours ago: install", now - 2 * hour, { kind: "install-now" }],
    ["snooze runs out this instant: install", now, { kind: "install-now" }],
    ["snooze runs out in two hours: wait for it", now + 2 * hour, { kind: "install-later", delayMs: 2 * hour }],
    ["snooze beyond what a timer can wait: leave it to a later check", now + LONGEST_TIMER_MS + 1, { kind: "wait" }],
  ])("%s", (_name, autoAt, action) => {
    expect(actionWhenAvailable(autoAt, now)).toEqual(action);
  });
});

describe("target and failure texts", () => {
  it.each([
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 14_2) AppleWebKit/605.1.15", "macos-universal"],
    ["Something macOS/15", "macos-universal"],
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15", undefined],
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64)", undefined],
  ])("%s asks for %s", (agent, target) => {
    expect(defaultUpdateTarget(agent)).toBe(target);
  });

  it.each([
    [new Error("signature does not verify"), "signature does not verify", "signature does not verify"],
    ["the manifest could not be fetched", "the manifest could not be fetched", "the manifest could not be fetched"],
    [new Error(""), CHECK_FAILED_TEXT, INSTALL_FAILED_TEXT],
    ["  ", CHECK_FAILED_TEXT, INSTALL_FAILED_TEXT],
    [{ code: 7 }, CHECK_FAILED_TEXT, INSTALL_FAILED_TEXT],
    [undefined, CHECK_FAILED_TEXT, INSTALL_FAILED_TEXT],
  ])("failure %j reads %s when checking and %s when installing", (failure, checkText, installText) => {
    expect(checkFailureText(failure)).toBe(checkText);
    expect(installFailureText(failure)).toBe(installText);
  });
});

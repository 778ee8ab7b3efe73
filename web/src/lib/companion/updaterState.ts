// The rules of the companion's self-updater, kept free of timers, storage and
// the host so each one can be checked on its own.

export type CompanionUpdateState =
  | { kind: "idle" }
  | { kind: "checking" }
  | { kind: "available"; version: string }
  | { kind: "downloading"; version: string | null; downloaded: number; contentLength: number }
  | { kind: "error"; message: string; version: string | null };

export type CompanionUpdateEvent =
  | { type: "check-started" }
  | { type: "check-found"; version: string }
  | { type: "check-none" }
  | { type: "check-failed" }
  | { type: "install-began"; version: string | null }
  | { type: "install-progress"; downloaded: number; contentLength: number }
  | { type: "install-failed"; message: string }
  | { type: "dismissed" };

export const IDLE_UPDATE_STATE: CompanionUpdateState = { kind: "idle" };

/** How often a mounted companion asks for an update. */
export const UPDATE_CHECK_INTERVAL_MS = 3_600_000;
/** How long "Later" holds an update back before it installs by itself. */
export const UPDATE_SNOOZE_MS = 36_000_000;
/**
 * Browsers run a timeout longer than a signed 32-bit count of milliseconds
 * at once; a wait that long is left to a later hourly check instead.
 */
export const LONGEST_TIMER_MS = 2_147_483_647;

export const INSTALL_FAILED_TEXT = "Update failed to install.";
export const CHECK_FAILED_TEXT = "Could not check for updates. Please try again.";

function versionOf(state: CompanionUpdateState): string | null {
  if (state.kind === "available" || state.kind === "downloading" || state.kind === "error") return state.version;
  return null;
}

export function nextUpdateState(state: CompanionUpdateState, event: CompanionUpdateEvent): CompanionUpdateState {
  switch (event.type) {
    case "check-started":
      return state.kind === "idle" || state.kind === "error" ? { kind: "checking" } : state;
    case "check-found":
      return { kind: "available", version: event.version };
    case "check-none":
    case "check-failed":
      // An offer ends with a check that does not confirm it: the host will
      // install only what its latest check found.
      return state.kind === "checking" || state.kind === "available" ? IDLE_UPDATE_STATE : state;
    case "install-began":
      return { kind: "downloading", version: event.version, downloaded: 0, contentLength: 0 };
    case "install-progress":
      return state.kind === "downloading"
        ? { ...state, downloaded: event.downloaded, contentLength: event.contentLength }
        : state;
    case "install-failed":
      return { kind: "error", message: event.message, version: versionOf(state) };
    case "dismissed":
      return IDLE_UPDATE_STATE;
  }
}

/** Whole percent of a download; an unknown or empty length reads as 0 until the end. */
export function downloadPercentage(downloaded: number, contentLength: number): number {
  if (!Number.isFinite(contentLength) || contentLength <= 0) return 0;
  const percent = Math.round((downloaded / contentLength) * 100);
  if (Number.isNaN(percent)) return 0;
  return Math.min(100, Math.max(0, percent));
}

/** One progress report of the host's download, already meant for this window. */
export type DownloadReport =
  | { event: "Started"; contentLength: number | null }
  | { event: "Progress"; chunkLength: number }
  | { event: "Finished" };

export interface DownloadCounts {
  downloaded: number;
  contentLength: number;
}

export function countDownload(counts: DownloadCounts, report: DownloadReport): DownloadCounts {
  switch (report.event) {
    case "Started":
      return { downloaded: counts.downloaded, contentLength: report.contentLength ?? 0 };
    case "Progress":
      return { downloaded: counts.downloaded + report.chunkLength, contentLength: counts.contentLength };
    case "Finished":
      return counts;
  }
}

/** Whether a check is due on mount, from the time of the last successful one. */
export function isCheckDue(lastCheck: number | null, now: number): boolean {
  return lastCheck === null || now - lastCheck >= UPDATE_CHECK_INTERVAL_MS;
}

export type AvailableAction =
  | { kind: "prompt" }
  | { kind: "install-now" }
  | { kind: "install-later"; delayMs: number }
  /** Snoozed further ahead than a timer can wait: a later check decides. */
  | { kind: "wait" };

/** What a found update leads to, given the stored snooze time. */
export function actionWhenAvailable(autoAt: number | null, now: number): AvailableAction {
  if (autoAt === null) return { kind: "prompt" };
  const delayMs = autoAt - now;
  if (delayMs <= 0) return { kind: "install-now" };
  return delayMs <= LONGEST_TIMER_MS ? { kind: "install-later", delayMs } : { kind: "wait" };
}

/** The published target the client names itself; elsewhere the host picks its own. */
export function defaultUpdateTarget(userAgent: string): string | undefined {
  return /mac os|macos|macintosh/i.test(userAgent) ? "macos-universal" : undefined;
}

/** The words for a failed one-off check: the failure's own text when it has one. */
export function checkFailureText(failure: unknown): string {
  if (failure instanceof Error && failure.message.trim() !== "") return failure.message;
  if (typeof failure === "string" && failure.trim() !== "") return failure;
  return CHECK_FAILED_TEXT;
}

/** The words for a failed installation from the settings panel. */
export function installFailureText(failure: unknown): string {
  if (failure instanceof Error && failure.message.trim() !== "") return failure.message;
  if (typeof failure === "string" && failure.trim() !== "") return failure;
  return INSTALL_FAILED_TEXT;
}

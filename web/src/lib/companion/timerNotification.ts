// The mobile shell's ongoing notification for a running timer: permission
// first, then the notification itself, and the warning to show when either
// is refused. The host calls come in through a port so the rules are
// checked without a shell.
export type PermissionAnswer = "granted" | "denied" | "undecided";

export const NOTIFICATION_WARNINGS = {
  denied: "Timer notifications are turned off. Allow notifications in your device settings, then try again.",
  notObtained: "Timer notification permission could not be enabled. Check your device settings, then try again.",
  startFailed: "Timer notifications are unavailable. Allow notifications in your device settings, then try again.",
} as const;

export const DEFAULT_NOTIFICATION_DESCRIPTION = "Tracking time";

export interface NotificationPort {
  isPermissionGranted: () => Promise<boolean>;
  requestPermission: () => Promise<PermissionAnswer>;
  start: (args: { description: string; startedAtMs: number }) => Promise<void>;
  stop: () => Promise<void>;
}

export interface NotifiedTimer {
  label: string | null;
  timerStartedAt: string | null | undefined;
}

/** The shell's permission answer; anything it does not call granted or denied is still undecided. */
export function permissionAnswer(value: unknown): PermissionAnswer {
  return value === "granted" || value === "denied" ? value : "undecided";
}

export function notificationDescription(label: string | null): string {
  return label?.trim() || DEFAULT_NOTIFICATION_DESCRIPTION;
}

/** The start instant in milliseconds; now when the timer has no readable start. */
export function notificationStartedAtMs(timerStartedAt: string | null | undefined, now: number): number {
  const started = timerStartedAt ? Date.parse(timerStartedAt) : Number.NaN;
  return Number.isNaN(started) ? now : started;
}

export type NotificationOutcome = { warning: string } | { cleared: true } | { stopped: true };

/**
 * Brings the shell's notification in line with the timer. A warning says
 * what the person can do; a successful start clears an earlier one.
 */
export async function syncTimerNotification(port: NotificationPort, timer: NotifiedTimer | null, now: number): Promise<NotificationOutcome> {
  if (!timer) {
    await port.stop().catch(() => undefined);
    return { stopped: true };
  }
  const granted = await port.isPermissionGranted().catch(() => false);
  if (!granted) {
    const answer = await port.requestPermission().catch((): PermissionAnswer => "undecided");
    if (answer === "denied") return { warning: NOTIFICATION_WARNINGS.denied };
    if (answer !== "granted") return { warning: NOTIFICATION_WARNINGS.notObtained };
  }
  try {
    await port.start({ description: notificationDescription(timer.label), startedAtMs: notificationStartedAtMs(timer.timerStartedAt, now) });
    return { cleared: true };
  } catch {
    return { warning: NOTIFICATION_WARNINGS.startFailed };
  }
}

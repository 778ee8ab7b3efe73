// How the web client talks to the desktop host. Every desktop-only behaviour
// is gated on `isDesktopHost`; outside the host no call is ever sent and each
// calling style takes its "not in the host" answer.
import type { HostEventMessage } from "./transport";

export type { HostEventMessage } from "./transport";

type Transport = typeof import("./transport");
let transport: Promise<Transport> | undefined;

// The transport is only needed inside the host, so browsers never load it.
function loadTransport(): Promise<Transport> {
  transport ??= import("./transport");
  return transport;
}

type HostWindow = typeof globalThis & {
  __VELMORA_HOST__?: unknown;
  __VELMORA_HOST_INTERNALS__?: unknown;
};

export function isDesktopHost(): boolean {
  const scope = globalThis as HostWindow;
  return scope.__VELMORA_HOST__ !== undefined || scope.__VELMORA_HOST_INTERNALS__ !== undefined;
}

export type HostArgs = Record<string, unknown>;

/** Runs a host command; rejects with the host's error text. */
export async function hostInvoke<T = unknown>(command: string, args: HostArgs = {}): Promise<T> {
  const { invoke } = await loadTransport();
  return (await invoke(command, args)) as T;
}

/** Quiet style: send, ignore the answer and any failure. */
export async function hostQuiet(command: string, args: HostArgs = {}): Promise<void> {
  if (!isDesktopHost()) return;
  try {
    await hostInvoke(command, args);
  } catch {
    // Deliberately ignored: these calls are best-effort notifications.
  }
}

/** Success-flag style: true when the command succeeded, false otherwise or outside the host. */
export async function hostSucceeds(command: string, args: HostArgs = {}): Promise<boolean> {
  if (!isDesktopHost()) return false;
  try {
    await hostInvoke(command, args);
    return true;
  } catch {
    return false;
  }
}

/** Value-or-nothing style: the answer, or null on failure and outside the host. */
export async function hostValueOrNull<T>(command: string, args: HostArgs = {}): Promise<T | null> {
  if (!isDesktopHost()) return null;
  try {
    return ((await hostInvoke<T>(command, args)) ?? null) as T | null;
  } catch {
    return null;
  }
}

/** Runs one of the window shell's operations (not a host command). */
export async function hostFacility<T = unknown>(op: string, args: HostArgs = {}): Promise<T> {
  const { facility } = await loadTransport();
  return (await facility(op, args)) as T;
}

/**
 * Subscribes to a host event. Resolves to the function that unsubscribes.
 * Pass `isStillWanted` when the owner may go away before the subscription
 * resolves: a late subscription is then released at once.
 */
export async function listenHost<T = unknown>(
  event: string,
  handler: (message: HostEventMessage<T>) => void,
  isStillWanted: () => boolean = () => true,
): Promise<() => void> {
  const { listen } = await loadTransport();
  const unlisten = listen(event, handler as (message: HostEventMessage) => void);
  if (!isStillWanted()) {
    unlisten();
    return () => {};
  }
  return unlisten;
}

/** The window shell's operations the client uses, by name. */
export const hostWindow = {
  hide: () => hostFacility<null>("window.hide"),
  startDragging: () => hostFacility<null>("window.start_dragging"),
  setTitle: (title: string) => hostFacility<null>("window.set_title", { title }),
  /** The label of the window this page is in ("main", "popover"). */
  label: () => hostFacility<string>("window.label"),
};

export const hostApp = {
  name: () => hostFacility<string>("app.name"),
  version: () => hostFacility<string>("app.version"),
  identifier: () => hostFacility<string>("app.identifier"),
};

export const hostOpener = {
  openUrl: (url: string) => hostFacility<null>("opener.open_url", { url }),
};

/** Launch at login (the host's autostart facility). */
export const hostAutostart = {
  isEnabled: () => hostFacility<boolean>("autostart.is_enabled"),
  enable: () => hostFacility<null>("autostart.enable"),
  disable: () => hostFacility<null>("autostart.disable"),
};

// The page-side half of the desktop host's bridge. The host injects two
// globals into pages of its own embedded origin only:
//   __VELMORA_HOST__            { invoke(name, args), facility(op, args), listen(event, handler) }
//   __VELMORA_HOST_INTERNALS__  the raw channel the first one is built on
// `invoke` runs one of the host's commands, `facility` one of the window
// shell's operations; both resolve with the JSON answer or reject with the
// host's error text. `listen` subscribes synchronously and returns the
// function that unsubscribes.

export interface HostEventMessage<T = unknown> {
  event: string;
  payload: T;
}

export interface HostBridgeGlobal {
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
  facility(op: string, args: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (message: HostEventMessage) => void): () => void;
}

type HostWindow = typeof globalThis & {
  __VELMORA_HOST__?: HostBridgeGlobal;
  __VELMORA_HOST_INTERNALS__?: unknown;
};

export function bridgeGlobal(): HostBridgeGlobal | undefined {
  return (globalThis as HostWindow).__VELMORA_HOST__;
}

export function hasBridgeGlobal(): boolean {
  const scope = globalThis as HostWindow;
  return scope.__VELMORA_HOST__ !== undefined || scope.__VELMORA_HOST_INTERNALS__ !== undefined;
}

/** The host rejects with a plain text; keep exactly that text for callers. */
export function errorText(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  if (typeof failure === "string") return failure;
  try {
    return JSON.stringify(failure) ?? String(failure);
  } catch {
    return String(failure);
  }
}

function requireBridge(): HostBridgeGlobal {
  const bridge = bridgeGlobal();
  if (!bridge) throw new Error("not running inside the desktop host");
  return bridge;
}

export async function invoke(name: string, args: Record<string, unknown>): Promise<unknown> {
  try {
    return await requireBridge().invoke(name, args);
  } catch (failure) {
    throw new Error(errorText(failure), { cause: failure });
  }
}

export async function facility(op: string, args: Record<string, unknown>): Promise<unknown> {
  try {
    return await requireBridge().facility(op, args);
  } catch (failure) {
    throw new Error(errorText(failure), { cause: failure });
  }
}

export function listen(event: string, handler: (message: HostEventMessage) => void): () => void {
  return requireBridge().listen(event, handler);
}

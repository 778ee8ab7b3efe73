// Stop requests from the mobile shell's notification arrive as pending native
// events; the companion drains them and counts the stops asked for.
import { HOST_EVENTS } from "./hostEvents";

/** True when the drained list holds a stop request. */
export function holdsStopRequest(events: unknown): boolean {
  return Array.isArray(events) && events.some((e) => (e as { type?: unknown } | null)?.type === HOST_EVENTS.stopRequested);
}

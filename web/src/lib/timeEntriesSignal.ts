// Tells every open view and window that time entries changed. Only the fact
// travels, never data, so a lost message costs at most a stale view.

export const TIME_ENTRIES_CHANGED_EVENT = "orvane:time-entries-changed";
export const TIME_ENTRIES_CHANNEL = "orvane:time-entries";

let channel: BroadcastChannel | null | undefined;

function getChannel(): BroadcastChannel | null {
  if (channel !== undefined) return channel;
  if (typeof BroadcastChannel === "undefined") {
    channel = null;
    return channel;
  }
  try {
    channel = new BroadcastChannel(TIME_ENTRIES_CHANNEL);
    // Messages from other windows become this window's event.
    channel.onmessage = () => window.dispatchEvent(new Event(TIME_ENTRIES_CHANGED_EVENT));
  } catch {
    channel = null;
  }
  return channel;
}

export function notifyTimeEntriesChanged(): void {
  window.dispatchEvent(new Event(TIME_ENTRIES_CHANGED_EVENT));
  try {
    getChannel()?.postMessage("");
  } catch {
    // A closed channel only costs other windows their refresh.
  }
}

export function onTimeEntriesChanged(listener: () => void): () => void {
  getChannel();
  window.addEventListener(TIME_ENTRIES_CHANGED_EVENT, listener);
  return () => window.removeEventListener(TIME_ENTRIES_CHANGED_EVENT, listener);
}

/** Test hook: forget the channel so a new one is opened. */
export function closeTimeEntriesChannel(): void {
  channel?.close();
  channel = undefined;
}

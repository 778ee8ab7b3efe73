import { useSyncExternalStore } from "react";
import { peekSession, sessionSnapshotKey, subscribeSession } from "./session";
import type { Session } from "../types";

let lastKey: string | undefined;
let lastSession: Session | null = null;

// One parsed session per stored value, so every render of the same value
// sees the same object.
function currentSession(): Session | null {
  const key = sessionSnapshotKey();
  if (key !== lastKey) {
    lastKey = key;
    lastSession = peekSession();
  }
  return lastSession;
}

/** The current session; re-renders when it is saved, cleared or changed in another window. */
export function useSession(): Session | null {
  return useSyncExternalStore(subscribeSession, currentSession);
}

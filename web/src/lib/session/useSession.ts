import { useMemo, useSyncExternalStore } from "react";
import { peekSession, sessionSnapshotKey, subscribeSession } from "./session";
import type { Session } from "../types";

/** The current session; re-renders when it is saved, cleared or changed in another window. */
export function useSession(): Session | null {
  const key = useSyncExternalStore(subscribeSession, sessionSnapshotKey);
  return useMemo(() => peekSession(), [key]);
}

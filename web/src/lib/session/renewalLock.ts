// Token renewal runs one at a time across every window of the program. Inside
// the desktop host both windows share one web process and origin, so a Web
// Lock held in one makes the other wait; a page without Web Locks (tests,
// old browsers) still serialises its own renewals.

export interface RenewalLock {
  /** Runs `task` once no other holder of the lock is running one. */
  run<T>(task: () => Promise<T>): Promise<T>;
}

export const RENEWAL_LOCK_NAME = "velmora:token-renewal";

/** A lock that only this page sees. */
export function createPageLock(): RenewalLock {
  let tail: Promise<unknown> = Promise.resolve();
  return {
    run(task) {
      const result = tail.then(task);
      // The next holder waits for this task however it ends.
      tail = result.catch(() => undefined);
      return result;
    },
  };
}

/** A lock shared by every page of the origin (Web Locks). */
export function createWebLock(locks: LockManager, name: string = RENEWAL_LOCK_NAME): RenewalLock {
  return {
    run: (task) => locks.request(name, { mode: "exclusive" }, task),
  };
}

let shared: RenewalLock | undefined;

export function renewalLock(): RenewalLock {
  shared ??= typeof navigator !== "undefined" && navigator.locks ? createWebLock(navigator.locks) : createPageLock();
  return shared;
}

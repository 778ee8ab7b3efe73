// The client keeps no offline copy. A browser registers "/sw.js", which only
// retires itself (and any older worker's caches); inside the desktop host no
// worker may run at all.

async function deleteAllCaches(): Promise<void> {
  if (typeof caches === "undefined") return;
  const names = await caches.keys();
  await Promise.allSettled(names.map((name) => caches.delete(name)));
}

export async function removeServiceWorkersAndCaches(): Promise<void> {
  const work: Promise<unknown>[] = [];
  if ("serviceWorker" in navigator) {
    work.push(
      navigator.serviceWorker
        .getRegistrations()
        .then((registrations) => Promise.allSettled(registrations.map((r) => r.unregister()))),
    );
  }
  work.push(deleteAllCaches());
  await Promise.allSettled(work);
}

export function prepareServiceWorkers(inHost: boolean): void {
  if (inHost) {
    void removeServiceWorkersAndCaches().catch(() => undefined);
    return;
  }
  if (!("serviceWorker" in navigator)) return;
  navigator.serviceWorker.register("/sw.js", { scope: "/", type: "classic" }).catch(() => undefined);
}

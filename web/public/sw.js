// This worker exists only to retire itself and whatever an older version of
// the site installed: it keeps nothing offline.
self.addEventListener("install", () => {
  self.skipWaiting();
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    (async () => {
      try {
        await self.registration.unregister();
      } catch {
        // Keep going: the caches must still be emptied.
      }
      try {
        // Only windows an older worker controlled are listed (the default):
        // reloading the uncontrolled page that just registered this worker
        // would make it register again, for ever.
        const windows = await self.clients.matchAll({ type: "window" });
        await Promise.all(windows.map((client) => client.navigate(client.url).catch(() => undefined)));
      } catch {
        // Windows reload on their own next visit.
      }
      try {
        const names = await caches.keys();
        await Promise.all(names.map((name) => caches.delete(name)));
      } catch {
        // Nothing more to do.
      }
    })(),
  );
});

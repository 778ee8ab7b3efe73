// A bundle that dies while loading, as a build with a missing or corrupt
// chunk does: frontend_ready is never sent.
throw new Error("this build's client is broken on purpose");

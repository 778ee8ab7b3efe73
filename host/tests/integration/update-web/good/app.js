// Reports ready like the real client, then names the running build in the
// window title, which the test reads from the X server: no port is needed,
// and the title comes from the program that actually runs.
const host = window.__VELMORA_HOST__;
await host.invoke("frontend_ready", {});
const version = await host.facility("app.version", {});
await host.facility("window.set_title", { title: `Running ${version}` });

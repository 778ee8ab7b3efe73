// Drives the host bridge from inside the host and reports every outcome to
// the integration test's HTTP listener.
const listener = "http://127.0.0.1:@VELMORA_FIXTURE_PORT@";
const view = Math.random().toString(36).slice(2);

async function report(step, outcome) {
  // A text/plain POST needs no CORS preflight.
  await fetch(`${listener}/report`, { method: "POST", body: JSON.stringify({ view, step, ...outcome }) });
}

async function call(kind, name, args) {
  const host = window.__VELMORA_HOST__;
  try {
    const value = await (kind === "command" ? host.invoke(name, args) : host.facility(name, args));
    return { ok: true, value: value === undefined ? "undefined" : value };
  } catch (failure) {
    return { ok: false, error: failure instanceof Error ? failure.message : String(failure) };
  }
}

async function main() {
  const host = window.__VELMORA_HOST__;
  await report("bridge", {
    present: typeof host === "object" && host !== null,
    frozen: Object.isFrozen(host) && Object.isFrozen(window.__VELMORA_HOST_INTERNALS__),
    origin: location.origin,
  });
  if (!host) return;

  const steps = [
    ["frontend_ready", "command", "frontend_ready", {}],
    ["keychain_get_from_tool", "command", "keychain_get", { key: "fixture-from-tool" }],
    ["keychain_set_from_page", "command", "keychain_set", { key: "fixture-from-page", value: "written by the page" }],
    ["keychain_set_empty", "command", "keychain_set", { key: "fixture-empty", value: "" }],
    ["keychain_get_empty", "command", "keychain_get", { key: "fixture-empty" }],
    ["keychain_get_missing", "command", "keychain_get", { key: "fixture-never-written" }],
    ["keychain_delete_missing", "command", "keychain_delete", { key: "fixture-never-written" }],
    ["bad_args", "command", "keychain_set", { key: "fixture-bad" }],
    ["unknown_command", "command", "take_pending_native_events", {}],
    ["app_name", "facility", "app.name", {}],
    ["app_version", "facility", "app.version", {}],
    ["app_identifier", "facility", "app.identifier", {}],
    ["set_title", "facility", "window.set_title", { title: "Fixture title" }],
    ["open_file_url", "facility", "opener.open_url", { url: "file:///etc/passwd" }],
    ["shortcut_facility", "facility", "global_shortcut.register", { shortcut: "Ctrl+Q" }],
  ];
  for (const [step, kind, name, args] of steps) {
    await report(step, await call(kind, name, args));
  }

  // What the custom scheme answers, seen from the page.
  const missing = await fetch("/missing.js");
  const script = await fetch("/fixture.js");
  await report("assets", {
    missing_status: missing.status,
    script_status: script.status,
    script_type: script.headers.get("Content-Type"),
    policy: script.headers.get("Content-Security-Policy"),
  });

  // The policy is enforced: inline script does not run and other origins
  // (even the same listener under another name) cannot be reached.
  window.__fixtureInlineRan = false;
  const inline = document.createElement("script");
  inline.textContent = "window.__fixtureInlineRan = true;";
  document.head.appendChild(inline);
  let foreignFetch = "reached";
  try {
    await fetch(`http://localhost:@VELMORA_FIXTURE_PORT@/csp-probe`);
  } catch {
    foreignFetch = "blocked";
  }
  await report("policy", { inline_ran: window.__fixtureInlineRan, foreign_fetch: foreignFetch });

  // Listeners hear {event, payload} until they stop listening.
  const heard = [];
  const stop = host.listen("fixture-event", (message) => heard.push(message));
  window.__VELMORA_HOST_INTERNALS__.emit("fixture-event", { n: 1 });
  window.__VELMORA_HOST_INTERNALS__.emit("other-event", { n: 2 });
  stop();
  window.__VELMORA_HOST_INTERNALS__.emit("fixture-event", { n: 3 });
  await report("events", { heard });

  // Links to the web go to the system browser and the page stays where it
  // is. A script-opened window without a click is blocked outright.
  document.getElementById("external-link").click();
  window.open(`${listener}/external-page?via=script-window`);
  await new Promise((resolve) => setTimeout(resolve, 0));
  await report("after_navigation", { href: location.href });

  await report("done", {});
}

// Which window this page is in: the popover is the narrow one.
const label = window.innerWidth < 600 ? "popover" : "main";
const heardEvents = [];

// Host events this page hears, each reported as it comes.
function listenToHostEvents() {
  const host = window.__VELMORA_HOST__;
  for (const name of ["tray-toggle-timer", "tray-resume-recent", "tray-resume-latest", "idle-detected"]) {
    host.listen(name, (message) => {
      heardEvents.push(message);
      report("event", { label, event: message.event, payload: message.payload });
    });
  }
}

// Runs what the test asks of this window, one call at a time, for as long as
// the page lives. "heard" answers the events heard so far.
async function serveTheTest() {
  await report("serving", { label, width: window.innerWidth });
  for (;;) {
    let work = null;
    try {
      const answer = await fetch(`${listener}/next?label=${label}`);
      work = await answer.json();
    } catch {
      await new Promise((resolve) => setTimeout(resolve, 500));
      continue;
    }
    if (!work) continue;
    const outcome = work.kind === "heard" ? { events: heardEvents } : await call(work.kind, work.name, work.args);
    await report(work.step, { label, ...outcome });
  }
}

main()
  .then(() => {
    if (!window.__VELMORA_HOST__) return;
    listenToHostEvents();
    return serveTheTest();
  })
  .catch((failure) => report("crashed", { error: String(failure) }));

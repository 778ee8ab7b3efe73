// Time from navigation to an interactive Week grid, against the local
// reference Service with a realistic week: twelve activity rows with time on
// every day, created through the Service's API first. Each run opens /week in
// a fresh signed-in browser context (cold: nothing cached), then once more in
// the same context (warm: the client's files cached, as for a returning
// person). The warm median is held against the goal; the cold one is
// reported beside it.
//   node week-interactive.mjs WEB_DIST SERVICE_BINARY [RESULT_JSON] [RUNS]
import { spawn } from "node:child_process";
import { cpSync, existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";

const here = dirname(new URL(import.meta.url).pathname);
const web = resolve(here, "../../web");
const { chromium } = createRequire(join(web, "package.json"))("playwright-core");

const GOAL_MS = 1000;
const ROWS = 12;
const [dist, binary, resultPath, runsArg] = process.argv.slice(2);
const RUNS = Number(runsArg ?? 7);

if (!dist || !existsSync(join(dist, "app.html"))) fail(`no built client at ${dist}`);
if (!binary || !existsSync(binary)) fail(`no Service binary at ${binary}; build it first`);

function fail(message) {
  console.error(message);
  process.exit(2);
}

function freePort() {
  return new Promise((done, reject) => {
    const probe = createServer();
    probe.once("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => done(port));
    });
  });
}

async function startService(dataDir) {
  const webRoot = join(dataDir, "web-root");
  cpSync(dist, webRoot, { recursive: true });
  const port = await freePort();
  const url = `http://127.0.0.1:${port}`;
  const args = ["--listen", `127.0.0.1:${port}`, "--db", join(dataDir, "service.db"), "--web-root", webRoot, "--demo", "--dev-sign-in", "--quiet"];
  const child = spawn(binary, args, { stdio: "ignore" });
  const deadline = Date.now() + 20_000;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) fail(`the Service exited with ${child.exitCode}`);
    try {
      if ((await fetch(`${url}/api/auth/availability`)).ok) return { url, child };
    } catch {
      // Not listening yet.
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  child.kill("SIGKILL");
  rmSync(dataDir, { recursive: true, force: true });
  fail("the Service did not start within 20 s");
}

/** Signs the context in as the demo administrator (who may log time to every project) through the development sign-in page; answers an access token. */
async function signIn(context, url) {
  const page = await (await context.request.get(`${url}/api/auth/smartsheet/start?region=us`)).text();
  const attempt = /name="attempt" value="([^"]+)"/.exec(page)?.[1];
  const email = [...page.matchAll(/name="email" value="([^"]+)"/g)].map((m) => m[1]).find((e) => e.startsWith("admin@"));
  if (!attempt || !email) throw new Error("the development sign-in page lists no demo administrator");
  await context.request.post(`${url}/api/auth/smartsheet/callback`, { form: { attempt, email }, maxRedirects: 0 });
  const renewed = await context.request.post(`${url}/api/auth/refresh`, { headers: { Origin: url } });
  if (!renewed.ok()) throw new Error(`sign-in renewal failed: ${renewed.status()}`);
  return (await renewed.json()).access_token;
}

const isoDate = (d) => d.toISOString().slice(0, 10);

/** Twelve project, phase and activity rows with time on each day of this week (Monday first, as the demo's). */
async function seedWeek(context, url, token) {
  const get = async (path) => (await context.request.get(`${url}/api${path}`, { headers: { Authorization: `Bearer ${token}` } })).json();
  const [projects, assignments, tasks] = await Promise.all([get("/projects"), get("/task-assignments"), get("/tasks")]);
  const rows = assignments.filter((a) => a.isActive !== false).map((a) => ({ projectId: a.projectId, phaseId: a.phaseId ?? null, taskId: a.taskId }));
  // Projects without allocations accept any activity: fill up from them.
  for (const project of projects.filter((p) => !assignments.some((a) => a.projectId === p.id))) {
    for (const task of tasks.filter((t) => !t.archivedAt && (t.phaseIds ?? []).length === 0)) rows.push({ projectId: project.id, phaseId: null, taskId: task.id });
  }
  const today = new Date(`${new Date().toISOString().slice(0, 10)}T00:00:00Z`);
  const monday = new Date(today);
  monday.setUTCDate(today.getUTCDate() - ((today.getUTCDay() + 6) % 7));
  let created = 0;
  for (const row of rows) {
    if (created >= ROWS) break;
    let ok = true;
    for (let day = 0; day < 7 && ok; day += 1) {
      const date = new Date(monday);
      date.setUTCDate(monday.getUTCDate() + day);
      const reply = await context.request.post(`${url}/api/time-entries`, {
        headers: { Authorization: `Bearer ${token}` },
        data: {
          project_id: row.projectId,
          task_id: row.taskId,
          phase_id: row.phaseId,
          work_item_id: null,
          spent_date: isoDate(date),
          hours_seconds: 1800 + 900 * ((day + created) % 5),
          notes: `Bench row ${created + 1}`,
          idempotency_key: crypto.randomUUID(),
        },
      });
      ok = reply.ok();
    }
    if (ok) created += 1;
  }
  if (created < ROWS) throw new Error(`only ${created} rows could be created`);
  return created;
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

const dataDir = mkdtempSync(join(tmpdir(), "velmora-bench-week-"));
const service = await startService(dataDir);
let browser;
try {
  browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  const setup = await browser.newContext();
  const rows = await seedWeek(setup, service.url, await signIn(setup, service.url));
  await setup.close();

  /** Milliseconds from the start of navigation until the grid lists every seeded row and its cells take clicks. */
  const openWeek = async (page) => {
    await page.goto(`${service.url}/week`, { waitUntil: "commit" });
    const handle = await page.waitForFunction(
      (wanted) => {
        const rowsShown = document.querySelectorAll("tr.week-grid__activity").length;
        const cell = document.querySelector('button[aria-label^="Enter time for"]');
        return rowsShown >= wanted && cell && !cell.disabled ? performance.now() : false;
      },
      rows,
      { timeout: 30_000, polling: "raf" },
    );
    return Math.round(await handle.jsonValue());
  };

  const cold = [];
  const warm = [];
  // The first run warms the Service and the disk cache; it is not counted.
  for (let run = 0; run <= RUNS; run += 1) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    await signIn(context, service.url);
    const page = await context.newPage();
    const first = await openWeek(page);
    const again = await openWeek(page);
    if (run > 0) {
      cold.push(first);
      warm.push(again);
    }
    await context.close();
  }
  const summary = (values) => ({ runs: values, medianMs: median(values), minMs: Math.min(...values), maxMs: Math.max(...values) });
  const result = { goalMs: GOAL_MS, rows, warm: summary(warm), cold: summary(cold), pass: median(warm) < GOAL_MS };
  const line = (name, s) => `${name} median ${s.medianMs} ms (min ${s.minMs}, max ${s.maxMs})`;
  console.log(
    `Week grid interactive after navigation, ${rows} rows, ${RUNS} runs: ${line("warm", result.warm)}, goal < ${GOAL_MS} ms ` +
      `${result.pass ? "ok" : "OVER"}; ${line("cold", result.cold)}`,
  );
  if (resultPath) {
    mkdirSync(dirname(resultPath), { recursive: true });
    writeFileSync(resultPath, JSON.stringify(result, null, 2) + "\n");
  }
  process.exitCode = result.pass ? 0 : 1;
} catch (error) {
  console.error(error instanceof Error ? error.message : error);
  process.exitCode = 2;
} finally {
  await browser?.close();
  service.child.kill("SIGTERM");
  rmSync(dataDir, { recursive: true, force: true });
}

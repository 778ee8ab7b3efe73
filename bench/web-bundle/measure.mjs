// Gzip sizes of what each surface must load before its first page is
// interactive, read from the build manifest of web/dist.
//   node measure.mjs WEB_DIST [RESULT_JSON]
import { existsSync, readFileSync, writeFileSync, mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { gzipSync } from "node:zlib";

const KB = 1024;
const GOALS = { compactJsKb: 150, browserDayJsKb: 200, browserWeekJsKb: 200, largestLazyChunkKb: 60 };

// The first page module found is the one the route shows; until a page is
// built its route shows the shared not-available page.
const SURFACES = [
  {
    name: "desktop compact view (/track)",
    key: "compactTrack",
    goalKb: GOALS.compactJsKb,
    modules: ["src/app/DesktopApp.tsx", "src/lib/host/transport.ts"],
    page: ["src/pages/time/TrackPage.tsx", "src/app/NotYetAvailablePage.tsx"],
  },
  {
    name: "browser shell + Day (/day)",
    key: "browserDay",
    goalKb: GOALS.browserDayJsKb,
    modules: ["src/app/BrowserApp.tsx"],
    page: ["src/pages/time/day/DayPage.tsx", "src/pages/time/DayPage.tsx", "src/app/NotYetAvailablePage.tsx"],
  },
  {
    name: "browser shell + Week (/week)",
    key: "browserWeek",
    goalKb: GOALS.browserWeekJsKb,
    modules: ["src/app/BrowserApp.tsx"],
    page: ["src/pages/time/week/WeekPage.tsx", "src/app/NotYetAvailablePage.tsx"],
  },
];

const dist = process.argv[2];
const resultPath = process.argv[3];
const manifestPath = join(dist, ".vite", "manifest.json");
if (!existsSync(manifestPath)) {
  console.error(`no build manifest at ${manifestPath}; build the web client first`);
  process.exit(2);
}
const manifest = JSON.parse(readFileSync(manifestPath, "utf8"));
const entryKey = Object.keys(manifest).find((key) => manifest[key].isEntry);

const gzipCache = new Map();
function gzipBytes(file) {
  if (!gzipCache.has(file)) gzipCache.set(file, gzipSync(readFileSync(join(dist, file)), { level: 9 }).length);
  return gzipCache.get(file);
}

/** The chunk and everything it imports statically (what the browser must fetch with it). */
function staticClosure(key, seen = new Set()) {
  if (seen.has(key) || !manifest[key]) return seen;
  seen.add(key);
  for (const imported of manifest[key].imports ?? []) staticClosure(imported, seen);
  return seen;
}

function measure(keys) {
  const js = new Set();
  const css = new Set();
  for (const key of keys) {
    for (const member of staticClosure(key)) {
      js.add(manifest[member].file);
      for (const sheet of manifest[member].css ?? []) css.add(sheet);
    }
  }
  const sum = (files) => [...files].reduce((total, file) => total + gzipBytes(file), 0);
  return { jsBytes: sum(js), cssBytes: sum(css), files: [...js, ...css] };
}

const report = { goals: GOALS, surfaces: {}, largestLazyChunk: undefined, pass: true };

for (const surface of SURFACES) {
  const page = surface.page.find((key) => manifest[key]);
  const keys = [entryKey, ...surface.modules.filter((key) => manifest[key]), page].filter(Boolean);
  const size = measure(keys);
  const pass = size.jsBytes <= surface.goalKb * KB;
  // The page's own chunk, without what it shares with other pages.
  const pageChunkBytes = page ? gzipBytes(manifest[page].file) : 0;
  report.pass &&= pass;
  report.surfaces[surface.key] = { page, ...size, pageChunkBytes, goalKb: surface.goalKb, pass };
  console.log(
    `${surface.name}: ${(size.jsBytes / KB).toFixed(1)} KB gzip JS (goal ≤ ${surface.goalKb} KB) ` +
      `+ ${(size.cssBytes / KB).toFixed(1)} KB gzip CSS, page ${page ?? "none"} ` +
      `(its own chunk ${(pageChunkBytes / KB).toFixed(1)} KB gzip) ${pass ? "ok" : "OVER"}`,
  );
}

// Lazy chunks: every JS chunk the entry does not load by itself.
const initial = new Set([...staticClosure(entryKey)].map((key) => manifest[key].file));
const lazy = [...new Set(Object.values(manifest).map((chunk) => chunk.file))]
  .filter((file) => file.endsWith(".js") && !initial.has(file))
  .map((file) => ({ file, bytes: gzipBytes(file) }))
  .sort((a, b) => b.bytes - a.bytes);
const largest = lazy[0];
if (largest) {
  const pass = largest.bytes <= GOALS.largestLazyChunkKb * KB;
  report.pass &&= pass;
  report.largestLazyChunk = { ...largest, goalKb: GOALS.largestLazyChunkKb, pass };
  console.log(`largest lazy chunk: ${largest.file} ${(largest.bytes / KB).toFixed(1)} KB gzip (goal ≤ ${GOALS.largestLazyChunkKb} KB) ${pass ? "ok" : "OVER"}`);
}

if (resultPath) {
  mkdirSync(dirname(resultPath), { recursive: true });
  writeFileSync(resultPath, JSON.stringify(report, null, 2) + "\n");
}
process.exit(report.pass ? 0 : 1);

// A small static file server for benchmarks: serves DIR on 127.0.0.1 with the
// single-page fallback to app.html and prints one line per request,
// "<epoch ms> <path>", so a benchmark can tell when a page asked for what.
//   node static-server.mjs DIR PORT
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize } from "node:path";

const [root, port] = process.argv.slice(2);
const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".json": "application/json",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".woff2": "font/woff2",
  ".woff": "font/woff",
  ".webmanifest": "application/manifest+json",
};

createServer(async (req, res) => {
  const path = decodeURIComponent(new URL(req.url, "http://x").pathname);
  process.stdout.write(`${Date.now()} ${path}\n`);
  const safe = normalize(path).replace(/^(\.\.[/\\])+/, "");
  for (const candidate of [safe, "/app.html"]) {
    try {
      const body = await readFile(join(root, candidate === "/" ? "/app.html" : candidate));
      res.writeHead(200, { "content-type": types[extname(candidate)] ?? "application/octet-stream" });
      res.end(body);
      return;
    } catch {
      // fall through to the single-page fallback
    }
  }
  res.writeHead(404).end();
}).listen(Number(port), "127.0.0.1");

// Starts the real reference Service on a fresh database and a free port,
// serving the built client, for the end-to-end suite.
import { spawn, type ChildProcess } from "node:child_process";
import { cpSync, existsSync, mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { isAbsolute, join, resolve } from "node:path";

const webDir = resolve(import.meta.dirname, "..");
const repoRoot = resolve(webDir, "..");

export function serviceBinary(): string {
  const buildDir = process.env.BUILD_DIR;
  const base = buildDir ? (isAbsolute(buildDir) ? buildDir : resolve(repoRoot, buildDir)) : join(repoRoot, "build");
  return join(base, "service", "velmora-service");
}

function freePort(): Promise<number> {
  return new Promise((resolvePort, reject) => {
    const probe = createServer();
    probe.once("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const address = probe.address();
      const port = typeof address === "object" && address ? address.port : 0;
      probe.close(() => resolvePort(port));
    });
  });
}

async function waitUntilServing(url: string, child: ChildProcess, deadlineMs: number): Promise<boolean> {
  const deadline = Date.now() + deadlineMs;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) return false;
    try {
      const reply = await fetch(`${url}/api/auth/availability`);
      if (reply.ok) return true;
    } catch {
      // Not listening yet.
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  return false;
}

export interface RunningService {
  url: string;
  stop(): Promise<void>;
}

export async function startService(): Promise<RunningService> {
  const binary = serviceBinary();
  if (!existsSync(binary)) throw new Error(`Service binary not found at ${binary}; build it first (make build)`);
  // VELMORA_E2E_WEB_DIST points at another build of the client (web/dist by default).
  const chosen = process.env.VELMORA_E2E_WEB_DIST;
  const dist = chosen ? resolve(webDir, chosen) : join(webDir, "dist");
  if (!existsSync(join(dist, "app.html"))) throw new Error(`${dist} has no built client; run \`npm run build\` in web/ first`);

  const dataDir = mkdtempSync(join(tmpdir(), "velmora-e2e-"));
  // Serve a copy: a build started meanwhile empties dist/ while the suite runs.
  const webRoot = join(dataDir, "web-root");
  cpSync(dist, webRoot, { recursive: true });
  let lastOutput = "";
  // A port found free can be taken before the Service binds it: try again.
  for (let attempt = 0; attempt < 3; attempt += 1) {
    const port = await freePort();
    const url = `http://127.0.0.1:${port}`;
    const child = spawn(
      binary,
      ["--listen", `127.0.0.1:${port}`, "--db", join(dataDir, `service-${attempt}.db`), "--web-root", webRoot, "--demo", "--dev-sign-in", "--quiet"],
      { stdio: ["ignore", "pipe", "pipe"] },
    );
    child.stdout?.on("data", (chunk: Buffer) => (lastOutput += chunk.toString()));
    child.stderr?.on("data", (chunk: Buffer) => (lastOutput += chunk.toString()));
    if (await waitUntilServing(url, child, 20_000)) {
      return {
        url,
        async stop() {
          if (child.exitCode === null) {
            const exited = new Promise((r) => child.once("exit", r));
            child.kill("SIGTERM");
            await Promise.race([exited, new Promise((r) => setTimeout(r, 5_000))]);
            if (child.exitCode === null) child.kill("SIGKILL");
          }
          rmSync(dataDir, { recursive: true, force: true });
        },
      };
    }
    child.kill("SIGKILL");
  }
  rmSync(dataDir, { recursive: true, force: true });
  throw new Error(`The Service did not start:\n${lastOutput.slice(-2000)}`);
}

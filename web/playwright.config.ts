import { defineConfig, devices } from "@playwright/test";

// Runs against the real reference Service in the system's Chromium. Each
// worker starts its own Service on a fresh database and a free port
// (e2e/fixtures.ts), so tests spread over the workers in any order.
const workers = Number(process.env.VELMORA_E2E_WORKERS ?? 2);
if (!Number.isInteger(workers) || workers < 1) throw new Error("VELMORA_E2E_WORKERS must be a whole number of at least 1");

export default defineConfig({
  testDir: "e2e",
  fullyParallel: true,
  workers,
  retries: 0,
  timeout: 30_000,
  expect: { timeout: 10_000 },
  reporter: "list",
  use: {
    ...devices["Desktop Chrome"],
    trace: "retain-on-failure",
    launchOptions: {
      executablePath: "/usr/bin/chromium",
      args: [
        "--headless",
        "--no-sandbox",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
      ],
    },
  },
});

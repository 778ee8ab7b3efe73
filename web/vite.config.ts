/// <reference types="vitest/config" />
import { resolve } from "node:path";
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

export default defineConfig({
  plugins: [react()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // The desktop host embeds dist/ and serves it under its own scheme, so
    // every reference must be relative to the entry page's origin.
    assetsDir: "assets",
    rollupOptions: {
      input: { app: resolve(__dirname, "app.html") },
    },
  },
  server: { port: 5173, strictPort: true },
  test: {
    environment: "jsdom",
    globals: true,
    setupFiles: ["src/test/setup.ts"],
    include: ["src/**/*.test.{ts,tsx}"],
  },
});

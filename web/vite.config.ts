/// <reference types="vitest/config" />
import { resolve } from "node:path";
import { defineConfig, type Plugin } from "vite";
import react from "@vitejs/plugin-react";

// The entry page preloads the text font and the sign-in heading font so the
// first screen does not flash in a fallback face.
const PRELOADED_FONTS = [/outfit-latin-400-normal-.*\.woff2$/, /fredoka-latin-600-normal-.*\.woff2$/];

function preloadFonts(): Plugin {
  return {
    name: "velmora-preload-fonts",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler(_html, ctx) {
        const files = Object.keys(ctx.bundle ?? {});
        return PRELOADED_FONTS.flatMap((pattern) => {
          const file = files.find((name) => pattern.test(name));
          return file
            ? [{ tag: "link", injectTo: "head" as const, attrs: { rel: "preload", as: "font", type: "font/woff2", href: `/${file}`, crossorigin: "" } }]
            : [];
        });
      },
    },
  };
}

export default defineConfig({
  plugins: [react(), preloadFonts()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // The desktop host embeds dist/ and serves it under its own scheme, so
    // every reference must be relative to the entry page's origin.
    assetsDir: "assets",
    // bench/web-bundle reads it to know what each surface loads first.
    manifest: true,
    rollupOptions: {
      input: { app: resolve(import.meta.dirname, "app.html") },
    },
  },
  server: {
    port: 5173,
    strictPort: true,
    // In development the Service runs beside the dev server.
    proxy: { "/api": "http://127.0.0.1:8787" },
  },
  test: {
    environment: "jsdom",
    globals: true,
    setupFiles: ["src/test/setup.ts"],
    include: ["src/**/*.test.{ts,tsx}"],
    // Room for the longer waits above on a loaded machine.
    testTimeout: 20000,
  },
});

import { screen } from "@testing-library/react";
import { act } from "react";
import { boot, surfaceFor } from "./boot";
import { clearSession } from "../lib/session/session";
import { signIn } from "../test/fixtures";

type Scope = typeof globalThis & Record<string, unknown>;

function installHost() {
  const calls: string[] = [];
  (globalThis as Scope).__VELMORA_HOST__ = {
    invoke: async (name: string) => {
      calls.push(name);
      return null;
    },
    facility: async (op: string) => {
      calls.push(op);
      return null;
    },
    listen: () => () => {},
  };
  return calls;
}

beforeEach(() => {
  localStorage.clear();
  document.body.innerHTML = '<div id="root"></div>';
});
afterEach(() => {
  delete (globalThis as Scope).__VELMORA_HOST__;
  clearSession();
  document.body.innerHTML = "";
  document.head.querySelectorAll('meta[name="referrer"]').forEach((e) => e.remove());
});

describe("boot inside the desktop host", () => {
  it("pushes the preferences first and sends frontend_ready last, once the application is mounted", async () => {
    const calls = installHost();
    signIn();
    let rendered = false;
    function Track() {
      rendered = true;
      return <h1>Track time</h1>;
    }
    await act(() => boot({ loadSurface: async () => ({ default: Track }) }));
    expect(await screen.findByRole("heading", { name: "Track time" })).toBeInTheDocument();
    await vi.waitFor(() => expect(calls).toContain("frontend_ready"));
    expect(rendered).toBe(true);
    expect(calls.slice(0, 3)).toEqual(["idle_set_threshold", "set_visibility_mode", "set_global_shortcut"]);
    expect(calls.at(-1)).toBe("frontend_ready");
    expect(calls.filter((c) => c === "frontend_ready")).toHaveLength(1);
  });

  it("does not report ready when the application cannot load, and shows the error screen", async () => {
    const calls = installHost();
    signIn();
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    await act(() => boot({ loadSurface: () => Promise.reject(new Error("Surface failed to start")) }));
    expect(await screen.findByRole("heading", { name: "Velmora Time hit a problem" })).toBeInTheDocument();
    expect(calls).not.toContain("frontend_ready");
    logged.mockRestore();
  });

  it("stops without a mount element", async () => {
    document.body.innerHTML = "";
    await expect(boot({ loadSurface: async () => ({ default: () => null }) })).rejects.toThrow("No #root element");
  });
});

describe("boot in a browser", () => {
  function Page() {
    return <h1>Page</h1>;
  }

  afterEach(() => window.history.replaceState(null, "", "/"));

  it.each([
    ["/day", 1],
    ["/customer-authorisations/abc123", 0],
    ["/customer-authorisations/abc123/", 0],
    // Not the decision page itself: the ordinary start-up.
    ["/customer-authorisations", 1],
    ["/customer-authorisations/abc123/decision", 1],
  ])("at %s tries to restore a session %i time(s) before the first render", async (path, restores) => {
    window.history.replaceState(null, "", path);
    const restoreSession = vi.fn(async () => false);
    await act(() => boot({ loadSurface: async () => ({ default: Page }), restoreSession }));
    expect(await screen.findByRole("heading", { name: "Page" })).toBeInTheDocument();
    expect(restoreSession).toHaveBeenCalledTimes(restores);
  });
});

describe("third-party tags and the referrer at start-up", () => {
  function Page() {
    return <h1>Page</h1>;
  }

  beforeEach(() => {
    // As on the production web host (jsdom's host is localhost).
    vi.stubEnv("VITE_PRODUCTION_WEB_HOST", "localhost");
    vi.stubEnv("VITE_TAG_MANAGER_CONTAINER", "GTM-AB12CD");
  });
  afterEach(() => {
    vi.unstubAllEnvs();
    delete (window as Window & { dataLayer?: unknown[] }).dataLayer;
    document.head.querySelectorAll("script").forEach((e) => e.remove());
    window.history.replaceState(null, "", "/");
  });

  it.each([
    ["/day", 1, null],
    ["/customer-authorisations/tok3n-abc", 0, "no-referrer"],
    ["/customer-authorisations/tok3n-abc/", 0, "no-referrer"],
  ])("at %s adds %i tag loader(s) and referrer policy %s", async (path, loaders, referrer) => {
    window.history.replaceState(null, "", path);
    await act(() => boot({ loadSurface: async () => ({ default: Page }), restoreSession: async () => false }));
    expect(await screen.findByRole("heading", { name: "Page" })).toBeInTheDocument();
    const scripts = [...document.head.querySelectorAll("script")].filter((s) => s.src.includes("gtm.js"));
    expect(scripts).toHaveLength(loaders);
    expect(document.head.querySelector('meta[name="referrer"]')?.getAttribute("content") ?? null).toBe(referrer);
  });
});

describe("the application a page loads", () => {
  it.each([
    [true, "/customer-authorisations/abc", "desktop"],
    [true, "/track", "desktop"],
    [false, "/customer-authorisations/abc", "public"],
    [false, "/customer-authorisations/abc/", "public"],
    [false, "/customer-authorisations", "browser"],
    [false, "/customer-authorisations/abc/decision", "browser"],
    [false, "/day", "browser"],
    [false, "/", "browser"],
  ])("in the host %s, %s loads the %s application", (inHost, path, surface) => {
    expect(surfaceFor(inHost, path)).toBe(surface);
  });
});

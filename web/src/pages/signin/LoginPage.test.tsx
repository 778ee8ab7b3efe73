import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { NATIVE_PENDING_KEY, writePendingSignIn } from "../../lib/auth/pending";
import type { HostBridgeGlobal, HostEventMessage } from "../../lib/host/transport";
import { server, setupMswServer } from "../../test/msw";
import LoginPage from "./LoginPage";
import { SIGN_IN_LIMIT_MS } from "./useDesktopSignIn";

setupMswServer();

type Scope = typeof globalThis & Record<string, unknown>;
const HOST_API = "http://127.0.0.1:8787/api";
const BROWSER_API = "http://localhost:3000/api";

function availability(reply: unknown, base = BROWSER_API) {
  server.use(http.get(`${base}/auth/availability`, () => HttpResponse.json(reply as never)));
}

function renderAt(path: string) {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route path="/login" element={<LoginPage />} />
        <Route path="/track" element={<p>Track view</p>} />
      </Routes>
    </MemoryRouter>,
  );
}

beforeEach(() => localStorage.clear());

describe("in a browser", () => {
  it("shows the company e-mail text before any click when sent back with error=webmail", async () => {
    availability({ selfServeSignupEnabled: false, smartsheetRegions: ["us"] });
    renderAt("/login?error=webmail");
    expect(screen.getByRole("alert")).toHaveTextContent(/^Only company email addresses can be used with Velmora Time\./);
    expect(await screen.findByRole("link", { name: "Sign in with Smartsheet" })).toHaveAttribute(
      "href",
      "/api/auth/smartsheet/start?region=us",
    );
    expect(screen.getByText("Welcome back")).toBeInTheDocument();
    expect(screen.getByText("Make every second count.")).toBeInTheDocument();
  });

  it.each([
    ["a Service offering only eu", { selfServeSignupEnabled: true, smartsheetRegions: ["eu"] }, true, false],
    ["a region other than the three", { selfServeSignupEnabled: true, smartsheetRegions: ["us", "mars"] }, true, true],
    ["a reply that is not the record", ["us"], true, true],
  ])("%s disables the button", async (_, reply, usNote, signupNote) => {
    availability(reply);
    renderAt("/login");
    await waitFor(() =>
      expect(screen.queryByText(/Smartsheet US sign-in is currently unavailable/) !== null).toBe(usNote),
    );
    expect(screen.getByRole("button", { name: "Sign in with Smartsheet" })).toBeDisabled();
    expect(screen.queryByText(/isn't publicly available yet/) !== null).toBe(signupNote);
  });

  it("keeps the button disabled and the US note hidden while the availability is on its way", async () => {
    let answer!: () => void;
    server.use(
      http.get(`${BROWSER_API}/auth/availability`, async () => {
        await new Promise<void>((resolve) => (answer = resolve));
        return HttpResponse.json({ selfServeSignupEnabled: false, smartsheetRegions: ["us"] });
      }),
    );
    renderAt("/login");
    expect(screen.getByRole("button", { name: "Sign in with Smartsheet" })).toBeDisabled();
    expect(screen.queryByText(/US sign-in is currently unavailable/)).toBeNull();
    expect(screen.getByText(/isn't publicly available yet/)).toBeInTheDocument();
    await waitFor(() => expect(answer).toBeDefined());
    answer();
    expect(await screen.findByRole("link", { name: "Sign in with Smartsheet" })).toBeInTheDocument();
  });
});

describe("inside the desktop host", () => {
  let emit: (payload: unknown) => void;
  let opened: string[];
  let openFails: boolean;
  let updateFound: { version: string } | null;
  let facilityCalls: string[];

  beforeEach(() => {
    opened = [];
    openFails = false;
    updateFound = null;
    facilityCalls = [];
    const handlers = new Set<(m: HostEventMessage) => void>();
    emit = (payload) => handlers.forEach((h) => h({ event: "native-auth-callback", payload }));
    const bridge: HostBridgeGlobal = {
      invoke: vi.fn(async (name: string, args: Record<string, unknown>) => {
        if (name === "native_device_info") return { machineName: "desk", osName: "Debian", osVersion: "12" };
        if (name === "keychain_set") return null;
        throw new Error(`unknown command: ${name} ${JSON.stringify(args)}`);
      }),
      facility: vi.fn(async (op: string, args: Record<string, unknown>) => {
        facilityCalls.push(op);
        if (op === "updater.check") return updateFound;
        if (op === "opener.open_url") {
          if (openFails) throw new Error("no browser");
          opened.push(String(args.url));
        }
        return null;
      }),
      listen: (_event, handler) => {
        handlers.add(handler);
        return () => handlers.delete(handler);
      },
    };
    (globalThis as Scope).__VELMORA_HOST__ = bridge;
    availability({ selfServeSignupEnabled: false, smartsheetRegions: ["us", "eu", "au"] }, HOST_API);
  });
  afterEach(() => {
    delete (globalThis as Scope).__VELMORA_HOST__;
    vi.useRealTimers();
  });

  // The panel shown while the browser has the sign-in (the update status
  // beside it is a live region too).
  function waitingPanel() {
    return screen.queryAllByRole("status").find((region) => region.textContent?.startsWith("Finish signing in")) ?? null;
  }

  async function readyButton() {
    const button = await screen.findByRole("button", { name: "Sign in with Smartsheet" });
    await waitFor(() => expect(button).toBeEnabled());
    return button;
  }

  it("signs in through the system browser and goes to the Track view", async () => {
    let exchanged: unknown;
    server.use(
      http.post(`${HOST_API}/auth/native/exchange`, async ({ request }) => {
        exchanged = await request.json();
        return HttpResponse.json({
          access_token: "at",
          refresh_token: "rt",
          user: { id: "u", name: "Mia", email: "m@x.test" },
          org: { id: "o", name: "Demo", role: "member", week_start_day: 1 },
        });
      }),
    );
    renderAt("/login");
    expect(screen.getByText("Sign-in is limited to existing organisation accounts.")).toBeInTheDocument();
    const button = await readyButton();
    expect(button).toHaveFocus();
    await userEvent.click(button);

    expect(screen.getByRole("button", { name: "Signing in…" })).toBeDisabled();
    expect(waitingPanel()).toHaveTextContent("Finish signing in in your browser, then return to Velmora Time.");
    await waitFor(() => expect(opened).toHaveLength(1));
    expect(opened[0]).toMatch(/^http:\/\/127\.0\.0\.1:8787\/api\/auth\/smartsheet\/start\?region=us&client=desktop&app_challenge=/);

    act(() => emit({ code: "the-code", error: null }));
    expect(await screen.findByText("Track view")).toBeInTheDocument();
    expect(exchanged).toMatchObject({ code: "the-code", device_name: "desk · Debian 12" });
    // Only the person and organisation reach the web storage.
    expect(localStorage.getItem("ov_at")).toBe("keychain");
    expect(localStorage.getItem(NATIVE_PENDING_KEY)).toBeNull();
  });

  it("checks for updates while signed out and offers what it finds", async () => {
    updateFound = { version: "1.5.0" };
    renderAt("/login");
    expect(await screen.findByRole("dialog", { name: "Update available" })).toHaveTextContent(
      "A new version (1.5.0) of Velmora Time is ready to install.",
    );
    expect(facilityCalls.filter((op) => op === "updater.check")).toHaveLength(1);
    await userEvent.click(screen.getByRole("button", { name: "Not now" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByRole("button", { name: "Sign in with Smartsheet" })).toBeInTheDocument();
  });

  it("shows the register-first text for a closed registration and re-enables the button", async () => {
    renderAt("/login");
    await userEvent.click(await readyButton());
    await waitFor(() => expect(opened).toHaveLength(1));
    act(() => emit({ code: null, error: "registration_closed" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("No account yet. Register at 127.0.0.1:8787 in your browser first.");
    expect(screen.getByRole("button", { name: "Sign in with Smartsheet" })).toBeEnabled();
  });

  it("gives up after two minutes without a callback", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    renderAt("/login");
    const button = await readyButton();
    await userEvent.click(button);
    await waitFor(() => expect(opened).toHaveLength(1));
    act(() => vi.advanceTimersByTime(SIGN_IN_LIMIT_MS - 5_000));
    expect(screen.queryByRole("alert")).toBeNull();
    act(() => vi.advanceTimersByTime(5_000));
    expect(screen.getByRole("alert")).toHaveTextContent("Sign-in took longer than expected. Return from your browser and try again.");
    expect(screen.getByRole("button", { name: "Sign in with Smartsheet" })).toBeEnabled();
  });

  it("cancel stops waiting, drops the pending sign-in and ignores a late callback", async () => {
    renderAt("/login");
    await userEvent.click(await readyButton());
    await waitFor(() => expect(opened).toHaveLength(1));
    expect(localStorage.getItem(NATIVE_PENDING_KEY)).not.toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Cancel sign-in" }));
    expect(waitingPanel()).toBeNull();
    expect(localStorage.getItem(NATIVE_PENDING_KEY)).toBeNull();
    act(() => emit({ code: "late", error: null }));
    expect(screen.queryByText("Track view")).toBeNull();
    expect(screen.getByRole("button", { name: "Sign in with Smartsheet" })).toBeEnabled();
  });

  it("reports a browser that cannot be opened", async () => {
    openFails = true;
    renderAt("/login");
    await userEvent.click(await readyButton());
    expect(await screen.findByRole("alert")).toHaveTextContent("Could not open the browser to sign in. Please try again.");
  });

  it("resumes a sign-in an earlier window started and shows its failure", async () => {
    writePendingSignIn({ base: HOST_API, verifier: "v".repeat(43), createdAt: Date.now() });
    renderAt("/login");
    expect(await screen.findByRole("button", { name: "Signing in…" })).toBeDisabled();
    await waitFor(() => expect(waitingPanel()).toBeInTheDocument());
    act(() => emit({ code: null, error: "something_else" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Smartsheet sign-in failed. Please try again.");
    expect(localStorage.getItem(NATIVE_PENDING_KEY)).toBeNull();
  });
});

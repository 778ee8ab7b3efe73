import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { MemoryRouter, Route, Routes } from "react-router";
import MySettingsPage, { NO_TARGETS_NOTE } from "./MySettingsPage";
import { OrgFeatureProvider } from "../../../lib/org/OrgFeatureProvider";
import { resetOrgSettingsCache } from "../../../lib/org/orgSettingsCache";
import { clearSession, getSession } from "../../../lib/session/session";
import { CLOCK_PREFERENCES_EVENT, readClockPreferences } from "../../../lib/time/clockPreferences";
import { API, server, setupMswServer } from "../../../test/msw";
import { signIn, user as person } from "../../../test/fixtures";
import { featureSettings, orgSettings } from "../../../test/features";

setupMswServer();

interface Served {
  off?: string[];
  sessions?: unknown[];
  progress?: Record<string, unknown>;
  revoke?: (id: string) => Response;
}

function serve({ off = ["companion_pet"], sessions = [], progress, revoke }: Served = {}) {
  const revoked: string[] = [];
  server.use(
    http.get(`${API}/orgs/me/features`, () => HttpResponse.json(featureSettings(off))),
    http.get(`${API}/orgs/me`, () => HttpResponse.json(orgSettings({ gamificationEnabled: true }))),
    http.get(`${API}/auth/sessions`, () => HttpResponse.json({ sessions })),
    http.delete(`${API}/auth/sessions/:id`, ({ params }) => {
      revoked.push(String(params.id));
      return revoke ? revoke(String(params.id)) : new HttpResponse(null, { status: 204 });
    }),
    http.get(`${API}/me/daily-progress`, () =>
      HttpResponse.json({ gamificationEnabled: true, hasManualTargets: true, totalTargetSeconds: 28800, totalLoggedSeconds: 3600, totalFraction: 0.125, ...progress }),
    ),
    http.get(`${API}/me/game-prefs`, () => HttpResponse.json({ enabled: false, petType: "cat", petName: "Penny" })),
  );
  return revoked;
}

function renderPage() {
  return render(
    <MemoryRouter initialEntries={["/my-settings"]}>
      <OrgFeatureProvider>
        <Routes>
          <Route path="/my-settings" element={<MySettingsPage />} />
          <Route path="/login" element={<p>Sign-in page</p>} />
        </Routes>
      </OrgFeatureProvider>
    </MemoryRouter>,
  );
}

beforeEach(() => {
  clearSession();
  resetOrgSettingsCache();
  window.localStorage.clear();
  signIn("t", { role: "member" });
});

test("the clock style gallery is one radio group: arrow keys move the choice, store it and bring the card into view", async () => {
  serve();
  const announced: unknown[] = [];
  const listen = (event: Event) => announced.push((event as CustomEvent).detail);
  window.addEventListener(CLOCK_PREFERENCES_EVENT, listen);
  const keys = userEvent.setup();
  renderPage();

  const gallery = screen.getByRole("group", { name: "Clock style" });
  const radios = within(gallery).getAllByRole("radio");
  expect(radios.map((r) => r.getAttribute("aria-labelledby") && document.getElementById(r.getAttribute("aria-labelledby")!)?.textContent)).toEqual([
    "Clean slide",
    "Split flap",
    "Odometer reel",
    "Soft dissolve",
    "Digital pulse",
    "Elastic pop",
  ]);
  expect(within(gallery).getByRole("radio", { name: "Clean slide" })).toBeChecked();
  expect(within(gallery).getByText("1 of 6")).toBeInTheDocument();

  await keys.click(within(gallery).getByRole("radio", { name: "Clean slide" }));
  await keys.keyboard("{ArrowRight}{ArrowRight}");
  expect(within(gallery).getByRole("radio", { name: "Odometer reel" })).toBeChecked();
  expect(within(gallery).getByRole("radio", { name: "Odometer reel" })).toHaveFocus();
  expect(within(gallery).getByText("3 of 6")).toBeInTheDocument();
  expect(readClockPreferences(person.id).style).toBe("odometer");
  expect(announced.at(-1)).toEqual({ userId: person.id, preferences: { style: "odometer", showSeconds: true, size: "medium" } });
  expect(screen.getByText("Saved")).toBeInTheDocument();

  await keys.keyboard("{ArrowLeft}");
  expect(readClockPreferences(person.id).style).toBe("flap");

  // The previous and next buttons only move through the gallery; they do not choose.
  await keys.click(screen.getByRole("button", { name: "Next clock style" }));
  await keys.click(screen.getByRole("button", { name: "Next clock style" }));
  expect(within(gallery).getByText("4 of 6")).toBeInTheDocument();
  expect(readClockPreferences(person.id).style).toBe("flap");
  window.removeEventListener(CLOCK_PREFERENCES_EVENT, listen);
});

test("size and seconds are stored for this person at once and every preview clock follows", async () => {
  serve();
  const clicks = userEvent.setup();
  renderPage();
  await clicks.click(screen.getByRole("button", { name: "Large" }));
  await clicks.click(screen.getByRole("switch", { name: "Show seconds" }));
  expect(readClockPreferences(person.id)).toEqual({ style: "clean", size: "large", showSeconds: false });
  expect(screen.getByRole("button", { name: "Large" })).toHaveAttribute("aria-pressed", "true");
  const clocks = screen.getAllByRole("timer", { hidden: true });
  expect(clocks).toHaveLength(6);
  for (const clock of clocks) {
    expect(clock).toHaveAttribute("data-clock-size", "large");
    expect(clock).toHaveAttribute("data-clock-value", "1:27");
  }
  await clicks.click(screen.getByRole("button", { name: "Hours" }));
  expect(clocks[0]).toHaveAttribute("data-clock-value", "22:59");
});

test("the colour theme applies at once and is kept", async () => {
  serve();
  const clicks = userEvent.setup();
  renderPage();
  await clicks.selectOptions(screen.getByRole("combobox", { name: "Colour theme" }), "Dark");
  expect(document.documentElement).toHaveAttribute("data-theme", "dark");
  expect(window.localStorage.getItem("ov_theme")).toBe("dark");
});

describe("connected apps", () => {
  const apps = [
    { id: "s1", client: "ios", deviceName: null, createdAt: "2026-03-02T10:00:00Z" },
    { id: "s2", client: "desktop", deviceName: "Work laptop", createdAt: "2026-03-02T10:00:00Z", lastUsedAt: "2026-04-09T10:00:00Z" },
  ];

  test("rows read by name and kind; signing one out removes only it and keeps this browser signed in", async () => {
    const revoked = serve({ sessions: apps });
    const clicks = userEvent.setup();
    renderPage();
    const list = await screen.findByRole("list", { name: "Signed-in apps" });
    const rows = within(list).getAllByRole("listitem");
    expect(rows.map((row) => row.textContent)).toEqual([
      expect.stringMatching(/^iPhone or iPad appLast active .+2026Sign out$/),
      expect.stringMatching(/^Work laptopDesktop app · Last active .*(Apr|4).*2026Sign out$/),
    ]);
    expect(rows[0]!.textContent).not.toContain(" · ");
    expect(screen.getByText("A remote app may remain active for a few minutes before it asks you to sign in again.")).toBeInTheDocument();

    await clicks.click(screen.getByRole("button", { name: "Sign out Work laptop" }));
    await waitFor(() => expect(within(list).getAllByRole("listitem")).toHaveLength(1));
    expect(revoked).toEqual(["s2"]);
    expect(getSession()).not.toBeNull();
    expect(screen.queryByText("Sign-in page")).not.toBeInTheDocument();
  });

  test("a refused sign-out keeps the row and says so", async () => {
    serve({ sessions: apps, revoke: () => HttpResponse.json({ error: "down" }, { status: 500 }) });
    const clicks = userEvent.setup();
    renderPage();
    await clicks.click(await screen.findByRole("button", { name: "Sign out iPhone or iPad app" }));
    expect(await screen.findByText("iPhone or iPad app could not be signed out. Try again.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Sign out iPhone or iPad app" })).toHaveTextContent("Sign out");
    expect(within(screen.getByRole("list", { name: "Signed-in apps" })).getAllByRole("listitem")).toHaveLength(2);
  });

  test.each<[string, () => Response, string]>([
    ["none", () => HttpResponse.json({ sessions: [] }), "No companion apps are currently signed in."],
    ["a failure", () => HttpResponse.json({ error: "down" }, { status: 500 }), "Connected apps could not be loaded. Try again shortly."],
  ])("with %s", async (_case, reply, text) => {
    serve();
    server.use(http.get(`${API}/auth/sessions`, reply));
    renderPage();
    expect(await screen.findByText(text)).toBeInTheDocument();
  });
});

test("the account card's sign-out ends only this browser's session and leads to sign-in", async () => {
  serve();
  const loggedOut: string[] = [];
  server.use(
    http.post(`${API}/auth/logout`, () => {
      loggedOut.push("browser");
      return new HttpResponse(null, { status: 204 });
    }),
  );
  const clicks = userEvent.setup();
  renderPage();
  const account = screen.getByRole("region", { name: "Account" });
  expect(within(account).getByText("Member")).toBeInTheDocument();
  await clicks.click(within(account).getByRole("button", { name: "Sign out" }));
  expect(await screen.findByText("Sign-in page")).toBeInTheDocument();
  expect(loggedOut).toEqual(["browser"]);
  expect(getSession()).toBeNull();
});

describe("the progress companion card", () => {
  test("is absent with the companion switched off", async () => {
    serve({ off: ["companion_pet"] });
    renderPage();
    await screen.findByRole("region", { name: "Connected apps" });
    await waitFor(() => expect(screen.getByRole("region", { name: "Get the companion app" })).toBeInTheDocument());
    expect(screen.queryByRole("region", { name: "Progress companion" })).not.toBeInTheDocument();
  });

  test("offers a hidden pet back", async () => {
    serve({ off: [] });
    renderPage();
    const card = await screen.findByRole("region", { name: "Progress companion" });
    expect(await within(card).findByRole("button", { name: "Show my pet" })).toBeInTheDocument();
  });

  test("asks for a target when none is set", async () => {
    serve({ off: [], progress: { hasManualTargets: false } });
    renderPage();
    const card = await screen.findByRole("region", { name: "Progress companion" });
    expect(await within(card).findByText(NO_TARGETS_NOTE)).toBeInTheDocument();
  });
});

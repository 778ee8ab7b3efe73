import { render, screen, waitFor } from "@testing-library/react";
import { http, HttpResponse } from "msw";
import { MemoryRouter, useLocation } from "react-router";
import { TitleSync } from "../BrowserApp";
import { BrowserRoutes } from "./browserRoutes";
import { DesktopRoutes } from "./desktopRoutes";
import { sanitiseReturnPath } from "./returnPath";
import { pageTitleForPath } from "./titles";
import { resetOrgSettingsCache } from "../../lib/org/orgSettingsCache";
import { clearSession } from "../../lib/session/session";
import { API, server, setupMswServer } from "../../test/msw";
import { signIn } from "../../test/fixtures";
import { featureSettings, orgSettings } from "../../test/features";

setupMswServer();

function WhereAmI() {
  const location = useLocation();
  return <output aria-label="Current location">{location.pathname + location.search}</output>;
}

function renderBrowser(path: string) {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <TitleSync />
      <BrowserRoutes />
      <WhereAmI />
    </MemoryRouter>,
  );
}

const location = () => screen.getByRole("status", { name: "Current location" });

async function expectLocation(path: string) {
  await waitFor(() => expect(location().textContent).toBe(path));
}

let orgCalls = 0;
function serve({ off = [] as string[], org = orgSettings(), featuresFail = false } = {}) {
  orgCalls = 0;
  server.use(
    http.get(`${API}/orgs/me/features`, () =>
      featuresFail ? HttpResponse.json({ error: "down" }, { status: 500 }) : HttpResponse.json(featureSettings(off)),
    ),
    http.get(`${API}/orgs/me`, () => {
      orgCalls += 1;
      return HttpResponse.json(org);
    }),
  );
}

beforeEach(() => {
  localStorage.clear();
  resetOrgSettingsCache();
});
afterEach(() => clearSession());

describe("return path", () => {
  it.each([
    ["/week?view=team", "/week?view=team"],
    ["", "/day"],
    ["/", "/day"],
    ["//evil.example/phish", "/day"],
    ["/projects\\..\\x", "/day"],
    ["week", "/day"],
    ["https://evil.example", "/day"],
  ])("%j becomes %j", (input, expected) => {
    expect(sanitiseReturnPath(input)).toBe(expected);
  });
});

describe("page titles", () => {
  it.each([
    ["/login", "Sign in"],
    ["/day/", "Day"],
    ["/members", "People"],
    ["/smartsheet", "Smartsheet"],
    ["/settings/migration", "Time tracking import"],
    ["/projects/p1", "Project"],
    ["/projects/p1/edit", "Project"],
    ["/projects/p1/phases", undefined],
    ["/clients/c1", "Client"],
    ["/estimates/e1/proposal", "Proposal"],
    ["/customer-authorisations/t1", "Customer authorisation"],
    ["/", undefined],
    ["/nowhere", undefined],
  ])("%s has the title %s", (path, title) => {
    expect(pageTitleForPath(path)).toBe(title);
  });
});

describe("browser routes", () => {
  it("sends a signed-out visitor to sign-in with the return path, and titles the page", async () => {
    renderBrowser("/week?view=team");
    expect(await screen.findByRole("heading", { name: "Welcome back" })).toBeInTheDocument();
    await expectLocation("/login?from=%2Fweek%3Fview%3Dteam");
    expect(document.title).toBe("Sign in · Velmora Time");
  });

  it("refuses a return path that could leave the site", async () => {
    renderBrowser("//evil.example/x");
    await screen.findByRole("heading", { name: "Welcome back" });
    await expectLocation("/login?from=%2Fday");
  });

  it.each([
    ["/projects/p-42/edit", "/projects/p-42"],
    ["/members?tab=rates", "/people?tab=rates"],
    ["/smartsheet?setup=tracked-sheet&projectId=p1", "/settings/smartsheet?setup=tracked-sheet&projectId=p1"],
    ["/", "/day"],
    ["/no-such-page", "/day"],
  ])("redirects %s to %s", async (from, to) => {
    signIn();
    serve();
    renderBrowser(from);
    await expectLocation(to);
  });

  it("shows the marked not-available page for a route whose page is not built yet, with its title", async () => {
    signIn();
    serve();
    renderBrowser("/reports");
    expect(await screen.findByRole("heading", { name: "Reports" })).toBeInTheDocument();
    expect(screen.getByText("Not available yet")).toBeInTheDocument();
    expect(document.title).toBe("Reports · Velmora Time");
  });

  it("an organisation that has not finished setup is sent to the setup guide", async () => {
    signIn();
    serve({ org: orgSettings({ onboardingCompletedAt: null, onboardingSkippedAt: null }) });
    renderBrowser("/projects");
    await expectLocation("/onboarding");
    expect(await screen.findByRole("heading", { name: "What should we call your workspace?" })).toBeInTheDocument();
  });

  it("once setup is skipped in the guide, the onboarding check reads the organisation again and lets the person through", async () => {
    signIn();
    let org: Record<string, unknown> = orgSettings({ onboardingCompletedAt: null, onboardingSkippedAt: null });
    serve({ off: ["companion_pet"] });
    server.use(
      http.get(`${API}/orgs/me`, () => {
        orgCalls += 1;
        return HttpResponse.json(org);
      }),
      http.post(`${API}/orgs/me/onboarding/skip`, () => {
        org = { ...org, onboardingSkippedAt: "2026-03-02T10:00:00Z" };
        return HttpResponse.json({});
      }),
    );
    renderBrowser("/my-settings");
    await expectLocation("/onboarding");
    (await screen.findByRole("button", { name: "Skip setup for now" })).click();
    await expectLocation("/day");
    expect(await screen.findByRole("heading", { name: "Today", level: 1 })).toBeInTheDocument();
    expect(orgCalls).toBeGreaterThanOrEqual(2);
    expect(location().textContent).toBe("/day");
  });

  it("with the setup guide off, /onboarding leads to /day and onboarding is never checked", async () => {
    signIn();
    // The frame's desk companion reads the organisation settings on its own.
    serve({ off: ["setup_guide", "companion_pet"], org: orgSettings({ onboardingCompletedAt: null }) });
    renderBrowser("/onboarding");
    await expectLocation("/day");
    await screen.findByRole("heading", { name: "Today" }, { timeout: 5000 });
    expect(orgCalls).toBe(0);
  });
});

describe("feature gating", () => {
  it("waits while the switches load, without redirecting", async () => {
    signIn();
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    server.use(
      http.get(`${API}/orgs/me/features`, async () => {
        await gate;
        return HttpResponse.json(featureSettings(["reporting"]));
      }),
      http.get(`${API}/orgs/me`, () => HttpResponse.json(orgSettings())),
    );
    renderBrowser("/reports");
    expect(await screen.findByText("Preparing your workspace…")).toBeInTheDocument();
    expect(location().textContent).toBe("/reports");
    release();
    await expectLocation("/day");
  });

  it.each([
    ["a feature that is off", "/expenses", { off: ["expenses"] }, "/day"],
    ["a feature whose dependency is off", "/invoices", { off: ["clients"] }, "/day"],
    ["a deeper dependency", "/settings/migration", { off: ["clients"] }, "/day"],
    ["a feature that is on", "/invoices", { off: ["expenses"] }, "/invoices"],
    ["any feature after the switches failed to load", "/expenses", { featuresFail: true }, "/expenses"],
  ])("%s", async (_, path, setup, landing) => {
    signIn();
    serve(setup);
    renderBrowser(path);
    await waitFor(() => expect(screen.queryByText("Preparing your workspace…")).not.toBeInTheDocument());
    await expectLocation(landing);
    if (landing === "/day") expect(await screen.findByRole("heading", { name: "Today" }, { timeout: 5000 })).toBeInTheDocument();
    else expect(await screen.findByText("Not available yet")).toBeInTheDocument();
  });
});

describe("desktop routes", () => {
  function renderDesktop(path: string) {
    return render(
      <MemoryRouter initialEntries={[path]}>
        <DesktopRoutes />
        <WhereAmI />
      </MemoryRouter>,
    );
  }

  it("leads every path but /login to /track, which needs a session", async () => {
    renderDesktop("/day");
    await expectLocation("/login?from=%2Ftrack");
  });

  it("shows the track route to a signed-in person", async () => {
    signIn();
    serve();
    renderDesktop("/settings");
    await expectLocation("/track");
    // The Track page is a large chunk: give its first load in the test runner time.
    expect(await screen.findByRole("heading", { name: "Track time" }, { timeout: 5000 })).toBeInTheDocument();
  });
});

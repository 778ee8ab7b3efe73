import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { MemoryRouter } from "react-router";
import OrgSettingsPage from "./OrgSettingsPage";
import type { FeatureSettings } from "../../../lib/api/orgs";
import { OrgFeatureProvider } from "../../../lib/org/OrgFeatureProvider";
import { loadOrgSettings, peekOrgSettings, resetOrgSettingsCache } from "../../../lib/org/orgSettingsCache";
import { clearSession } from "../../../lib/session/session";
import type { OrgRole } from "../../../lib/types";
import { featureSettings, orgSettings } from "../../../test/features";
import { signIn } from "../../../test/fixtures";
import { API, server, setupMswServer } from "../../../test/msw";

setupMswServer();

interface Call {
  method: string;
  path: string;
  body?: unknown;
}

const DEFAULTS = {
  effectiveFrom: "2026-04-01",
  ...Object.fromEntries(["mon", "tue", "wed", "thu", "fri", "sat", "sun"].flatMap((d) => [[`${d}TotalSeconds`, 0], [`${d}BillableSeconds`, 0]])),
};

function serve({ off = [] as string[], record = orgSettings({ activeCurrencies: ["AUD", "USD"], currencyManagementEnabled: true }) } = {}) {
  const calls: Call[] = [];
  let features: FeatureSettings = featureSettings(off);
  let current: Record<string, unknown> = record;
  const log = async (request: Request) => {
    const url = new URL(request.url);
    const body = request.method === "GET" || request.method === "POST" ? undefined : await request.json();
    calls.push({ method: request.method, path: url.pathname.replace("/api", ""), ...(body === undefined ? {} : { body }) });
    return body as Record<string, unknown>;
  };
  server.use(
    http.get(`${API}/orgs/me`, async ({ request }) => {
      await log(request);
      return HttpResponse.json(current);
    }),
    http.patch(`${API}/orgs/me`, async ({ request }) => {
      const body = await log(request);
      current = { ...current, defaultHourlyRateMinor: (body.default_hourly_rate_minor as number | null | undefined) ?? current.defaultHourlyRateMinor };
      return HttpResponse.json(current);
    }),
    http.put(`${API}/orgs/me/currencies`, async ({ request }) => {
      const body = await log(request);
      current = { ...current, activeCurrencies: body.currencies as string[] };
      return HttpResponse.json(current);
    }),
    http.get(`${API}/orgs/me/features`, () => HttpResponse.json(features)),
    http.patch(`${API}/orgs/me/features`, async ({ request }) => {
      const body = await log(request);
      const changes = body.features as Record<string, boolean>;
      off = Object.entries(changes).reduce((list, [key, on]) => (on ? list.filter((k) => k !== key) : [...list, key]), off);
      features = featureSettings(off);
      return HttpResponse.json(features);
    }),
    http.get(`${API}/orgs/me/daily-target-defaults`, () => HttpResponse.json(DEFAULTS)),
    http.put(`${API}/orgs/me/daily-target-defaults`, async ({ request }) => {
      const body = await log(request);
      return HttpResponse.json({ ...DEFAULTS, effectiveFrom: body.effective_from, monTotalSeconds: body.mon_total_seconds, monBillableSeconds: body.mon_billable_seconds });
    }),
    http.post(`${API}/orgs/me/daily-target-defaults/apply`, async ({ request }) => {
      await log(request);
      return HttpResponse.json({ appliedCount: 1 });
    }),
  );
  return calls;
}

function renderPage(role: OrgRole) {
  signIn("t", { role });
  return render(
    <MemoryRouter>
      <OrgFeatureProvider>
        <OrgSettingsPage />
      </OrgFeatureProvider>
    </MemoryRouter>,
  );
}

const writes = (calls: Call[]) => calls.filter((c) => c.method !== "GET");
const sectionLinks = () => within(screen.getByRole("navigation", { name: "Settings sections" })).getAllByRole("link").map((l) => l.textContent);
const cardTitles = () => screen.getAllByRole("heading", { level: 2 }).map((h) => h.textContent);

beforeEach(() => {
  clearSession();
  resetOrgSettingsCache();
});

describe("settings by viewer", () => {
  test("an admin gets every card with its switch on", async () => {
    serve();
    renderPage("admin");
    expect(await screen.findByRole("heading", { name: "Organisation" })).toBeInTheDocument();
    await waitFor(() => expect(cardTitles()).toContain("Organisation daily targets"));
    expect(cardTitles()).toEqual([
      "Organisation",
      "Time structure",
      "Data and integrations",
      "Commercial defaults",
      "Workspace features",
      "Currencies",
      "Proposal branding",
      "Daily progress companion",
      "Organisation daily targets",
    ]);
    expect(sectionLinks()).toEqual(["Organisation", "Commercial defaults", "Time structure", "Data and integrations", "Currencies", "Proposal branding", "Daily progress companion", "Organisation daily targets"]);
    expect(screen.getByText("Week starts").nextSibling).toHaveTextContent("Monday");
  });

  test.each([
    ["manager", [], ["Organisation", "Time structure", "Data and integrations"]],
    ["manager", ["time_import", "smartsheet", "finance"], ["Organisation", "Time structure"]],
    ["member", [], ["Organisation"]],
  ] as const)("a %s with %j off sees only %j", async (role, off, cards) => {
    serve({ off: [...off] });
    renderPage(role);
    expect(await screen.findByRole("heading", { name: "Organisation" })).toBeInTheDocument();
    // The switches load after the record; wait until the cards follow them.
    await waitFor(() => expect(cardTitles()).toEqual(cards));
    expect(sectionLinks()).toEqual(cards);
    expect(screen.queryByRole("link", { name: "Commercial defaults" })).not.toBeInTheDocument();
  });

  test("a load failure is shown in a danger banner", async () => {
    serve();
    server.use(http.get(`${API}/orgs/me`, () => HttpResponse.json({ error: "x" }, { status: 500, statusText: "Server Error" })));
    renderPage("admin");
    expect(await screen.findByRole("alert")).toHaveTextContent("x");
  });
});

describe("admin cards", () => {
  test.each([
    ["150.5", [{ method: "PATCH", path: "/orgs/me", body: { default_hourly_rate_minor: 15050 } }], "Commercial defaults saved."],
    ["", [{ method: "PATCH", path: "/orgs/me", body: { default_hourly_rate_minor: null } }], "Commercial defaults saved."],
    ["-4", [], "Enter a non-negative hourly rate."],
  ])("a default rate of %j", async (typed, expected, outcome) => {
    const calls = serve();
    const user = userEvent.setup();
    renderPage("admin");
    const field = await screen.findByRole("spinbutton", { name: "Default hourly rate (AUD)" });
    await loadOrgSettings();
    if (typed) await user.type(field, typed);
    await user.click(screen.getByRole("button", { name: "Save default rate" }));
    expect(await screen.findByText(outcome)).toBeInTheDocument();
    expect(writes(calls)).toEqual(expected);
    // A save drops the shared copy so other pages read the change.
    expect(peekOrgSettings() === undefined).toBe(expected.length > 0);
  });

  test("removing every currency sends an empty list with no default and says so", async () => {
    const calls = serve();
    const user = userEvent.setup();
    renderPage("admin");
    const card = (await screen.findByRole("heading", { name: "Currencies" })).closest("section")!;
    const list = within(card).getByRole("list", { name: "Organisation currencies" });
    expect(within(list).getAllByRole("listitem").map((i) => i.textContent)).toEqual(["AUDDefaultRemove", "USDRemove"]);
    await user.click(within(card).getByRole("button", { name: "Remove AUD" }));
    expect(within(card).getByRole("combobox", { name: "Default currency" })).toHaveValue("USD");
    await user.click(within(card).getByRole("button", { name: "Remove USD" }));
    expect(within(card).getByText("No currencies configured.")).toBeInTheDocument();
    await user.click(within(card).getByRole("button", { name: "Save currencies" }));
    expect(await within(card).findByText("Currency options cleared. Currency will not be shown in organisation fields.")).toBeInTheDocument();
    expect(writes(calls)).toEqual([{ method: "PUT", path: "/orgs/me/currencies", body: { currencies: [], defaultCurrency: null } }]);

    await user.selectOptions(within(card).getByRole("combobox", { name: "Currency to add" }), "NZD");
    await user.click(within(card).getByRole("button", { name: "Add currency" }));
    expect(within(card).getByRole("combobox", { name: "Default currency" })).toHaveValue("NZD");
    // A listed code is no longer offered for adding.
    expect(within(within(card).getByRole("combobox", { name: "Currency to add" })).queryByRole("option", { name: "NZD" })).not.toBeInTheDocument();
  });

  test("another card's save keeps unsaved currency edits", async () => {
    serve();
    const user = userEvent.setup();
    renderPage("admin");
    const card = (await screen.findByRole("heading", { name: "Currencies" })).closest("section")!;
    await user.click(within(card).getByRole("button", { name: "Remove USD" }));
    await user.type(screen.getByRole("spinbutton", { name: "Default hourly rate (AUD)" }), "100");
    await user.click(screen.getByRole("button", { name: "Save default rate" }));
    expect(await screen.findByText("Commercial defaults saved.")).toBeInTheDocument();
    const list = within(card).getByRole("list", { name: "Organisation currencies" });
    expect(within(list).getAllByRole("listitem").map((i) => i.textContent)).toEqual(["AUDDefaultRemove"]);
  });

  test("branding fields are locked while their save runs", async () => {
    serve();
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    server.use(
      http.patch(`${API}/orgs/me`, async () => {
        await held;
        return HttpResponse.json(orgSettings({ activeCurrencies: ["AUD", "USD"], currencyManagementEnabled: true, proposalWebsite: "https://lane.co" }));
      }),
    );
    const user = userEvent.setup();
    renderPage("admin");
    const card = (await screen.findByRole("heading", { name: "Proposal branding" })).closest("section")!;
    const website = within(card).getByRole("textbox", { name: "Website" });
    await user.type(website, "https://lane.co");
    await user.click(within(card).getByRole("button", { name: "Save proposal branding" }));
    expect(website).toBeDisabled();
    expect(within(card).getByRole("button", { name: "Choose logo" })).toBeDisabled();
    release();
    expect(await within(card).findByText("Proposal branding saved.")).toBeInTheDocument();
    expect(website).toBeEnabled();
  });

  test.each([
    ["a 600 KB PNG", new File([new Uint8Array(600 * 1024)], "big.png", { type: "image/png" }), "The logo must be 500 KB or smaller."],
    ["a GIF", new File([new Uint8Array(10)], "logo.gif", { type: "image/gif" }), "Choose a PNG, JPEG, or WebP logo."],
  ])("%s is refused before any request", async (_, file, problem) => {
    const calls = serve();
    const user = userEvent.setup({ applyAccept: false });
    renderPage("admin");
    const card = (await screen.findByRole("heading", { name: "Proposal branding" })).closest("section")!;
    await user.upload(within(card).getByLabelText("Logo file"), file);
    expect(await within(card).findByText(problem)).toBeInTheDocument();
    expect(within(card).getByText("No logo set")).toBeInTheDocument();
    await user.click(within(card).getByRole("button", { name: "Save proposal branding" }));
    await waitFor(() => expect(writes(calls)).toHaveLength(1));
    expect(writes(calls)[0]!.body).toMatchObject({ proposal_logo_data_url: null });
  });

  test("a PNG is read into the form and saved with the branding", async () => {
    const calls = serve();
    const user = userEvent.setup();
    renderPage("admin");
    const card = (await screen.findByRole("heading", { name: "Proposal branding" })).closest("section")!;
    await user.upload(within(card).getByLabelText("Logo file"), new File([new Uint8Array([137, 80, 78, 71])], "logo.png", { type: "image/png" }));
    expect(await within(card).findByRole("img", { name: "Current logo" })).toHaveAttribute("src", "data:image/png;base64,iVBORw==");
    await user.type(within(card).getByRole("combobox", { name: "What you call a proposal" }), "Quote");
    await user.type(within(card).getByRole("textbox", { name: "Website" }), " https://lane.co ");
    await user.click(within(card).getByRole("button", { name: "Save proposal branding" }));
    expect(await within(card).findByText("Proposal branding saved.")).toBeInTheDocument();
    expect(writes(calls)[0]!.body).toMatchObject({ proposal_logo_data_url: "data:image/png;base64,iVBORw==", proposal_label: "Quote", proposal_website: "https://lane.co", proposal_business_name: null });
  });

  test("switching currencies off reads the record again and drops the card; time_import off drops its link", async () => {
    const calls = serve();
    const user = userEvent.setup();
    renderPage("admin");
    await screen.findByRole("heading", { name: "Currencies" });
    const reads = () => calls.filter((c) => c.method === "GET" && c.path === "/orgs/me").length;
    const before = reads();
    await user.click(screen.getByRole("checkbox", { name: "Currency management" }));
    await waitFor(() => expect(screen.queryByRole("heading", { name: "Currencies" })).not.toBeInTheDocument());
    await waitFor(() => expect(reads()).toBe(before + 1));
    expect(sectionLinks()).not.toContain("Currencies");

    expect(screen.getByRole("link", { name: "Time tracking import" })).toBeInTheDocument();
    await user.click(screen.getByRole("checkbox", { name: "Time tracking import" }));
    await waitFor(() => expect(screen.queryByRole("link", { name: "Time tracking import" })).not.toBeInTheDocument());
    expect(writes(calls)).toEqual([
      { method: "PATCH", path: "/orgs/me/features", body: { features: { currencies: false } } },
      { method: "PATCH", path: "/orgs/me/features", body: { features: { time_import: false } } },
    ]);
    // Another switch does not read the record again.
    expect(reads()).toBe(before + 1);
  });

  test("organisation targets start from the weekly capacity until the stored ones arrive, then save and apply", async () => {
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    const calls = serve({ record: orgSettings({ defaultCapacitySeconds: 135000 }) });
    server.use(
      http.get(`${API}/orgs/me/daily-target-defaults`, async () => {
        await held;
        return HttpResponse.json({ ...DEFAULTS, monTotalSeconds: 3600, monBillableSeconds: 1800 });
      }),
    );
    const user = userEvent.setup();
    renderPage("admin");
    const monday = await screen.findByRole("spinbutton", { name: "Mon organisation total hours" });
    expect(monday).toHaveValue(7.5);
    expect(screen.getByRole("spinbutton", { name: "Mon organisation billable hours" })).toHaveValue(6);
    expect(screen.getByRole("spinbutton", { name: "Sat organisation total hours" })).toHaveValue(0);
    release();
    await waitFor(() => expect(monday).toHaveValue(1));

    await user.click(screen.getByRole("button", { name: "Save and apply to all active people" }));
    const prompt = screen.getByRole("alertdialog", { name: "Apply targets to every active person?" });
    expect(prompt).toHaveAccessibleDescription("Targets will apply from 2026-04-01. Any target already scheduled for a person on that exact date will be replaced.");
    await user.click(within(prompt).getByRole("button", { name: "Apply to active people" }));
    expect(await screen.findByText("Targets applied to 1 active person. Their targets now qualify for the pet.")).toBeInTheDocument();
    expect(writes(calls).map((c) => `${c.method} ${c.path}`)).toEqual(["PUT /orgs/me/daily-target-defaults", "POST /orgs/me/daily-target-defaults/apply"]);
    expect(writes(calls)[0]!.body).toMatchObject({ effective_from: "2026-04-01", mon_total_seconds: 3600, mon_billable_seconds: 1800 });
  });
});

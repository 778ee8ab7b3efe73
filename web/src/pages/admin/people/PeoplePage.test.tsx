import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { MemoryRouter } from "react-router";
import PeoplePage from "./PeoplePage";
import { OrgFeatureProvider } from "../../../lib/org/OrgFeatureProvider";
import { resetOrgSettingsCache } from "../../../lib/org/orgSettingsCache";
import { clearSession } from "../../../lib/session/session";
import type { OrgRole } from "../../../lib/types";
import { featureSettings, orgSettings } from "../../../test/features";
import { signIn } from "../../../test/fixtures";
import { API, server, setupMswServer } from "../../../test/msw";

setupMswServer();

const MIA = { id: "aaaaaaaa-0000-4000-8000-000000000001", name: "Mia Park", email: "mia@park.io", role: "manager", status: "active", defaultBillableRateMinor: 15050, costRateMinor: 8000, isContractor: false };
const OLD = { id: "aaaaaaaa-0000-4000-8000-000000000002", name: "Olly Gone", email: "olly@park.io", role: "member", status: "inactive", defaultBillableRateMinor: null, costRateMinor: null, isContractor: false };

interface Call {
  method: string;
  path: string;
  body?: unknown;
}

function serve({ features = featureSettings() }: { features?: ReturnType<typeof featureSettings> } = {}) {
  const calls: Call[] = [];
  const record = async (request: Request) => {
    const url = new URL(request.url);
    calls.push({ method: request.method, path: url.pathname.replace("/api", "") + url.search, body: request.method === "GET" || request.method === "DELETE" ? undefined : await request.json() });
  };
  server.use(
    http.get(`${API}/orgs/me`, () => HttpResponse.json(orgSettings())),
    http.get(`${API}/orgs/me/features`, () => HttpResponse.json(features)),
    http.get(`${API}/members`, async ({ request }) => {
      await record(request);
      return HttpResponse.json([MIA, OLD]);
    }),
    http.post(`${API}/members`, async ({ request }) => {
      await record(request);
      return HttpResponse.json({ ...MIA, id: "new" }, { status: 201 });
    }),
    http.patch(`${API}/members/:id`, async ({ request }) => {
      await record(request);
      return HttpResponse.json(MIA);
    }),
    http.get(`${API}/members/:id/cost-rates`, () => HttpResponse.json([{ id: "r1", effectiveFrom: "1900-01-01", costRateMinor: 8000 }])),
    http.get(`${API}/members/:id/daily-targets`, () => HttpResponse.json([])),
    http.post(`${API}/members/:id/daily-targets`, async ({ request }) => {
      await record(request);
      return HttpResponse.json({}, { status: 201 });
    }),
  );
  return calls;
}

function renderPage(role: OrgRole) {
  signIn("t", { role });
  return render(
    <MemoryRouter>
      <OrgFeatureProvider>
        <PeoplePage />
      </OrgFeatureProvider>
    </MemoryRouter>,
  );
}

const writes = (calls: Call[]) => calls.filter((c) => c.method !== "GET");

beforeEach(() => {
  clearSession();
  localStorage.clear();
  resetOrgSettingsCache();
});

describe("people by viewer", () => {
  test.each([
    ["admin", ["Name", "Email", "Role", "Status", "Bill rate", "Cost rate", "Actions"], true, true],
    ["manager", ["Name", "Email", "Role", "Status", "Bill rate", "Cost rate", "Actions"], false, false],
    ["member", ["Name", "Email", "Role", "Status"], false, false],
  ] as const)("a %s sees columns %j, may add people: %s, may reactivate: %s", async (role, columns, adds, reactivates) => {
    serve();
    renderPage(role);
    expect(await screen.findByRole("rowheader", { name: "Mia Park" })).toBeInTheDocument();
    expect(screen.getAllByRole("columnheader").map((c) => c.textContent)).toEqual(columns);
    expect(!!screen.queryByRole("button", { name: "+ Add person" })).toBe(adds);
    expect(!!screen.queryByRole("button", { name: "Reactivate Olly Gone" })).toBe(reactivates);
    expect(screen.queryAllByRole("button", { name: /^Edit / })).toHaveLength(role === "member" ? 0 : 2);
    const mia = screen.getByRole("row", { name: /Mia Park/ });
    if (role !== "member") {
      // Rates in the organisation's currency; a missing rate is a dash.
      await waitFor(() => expect(within(mia).getByText(/150\.50/)).toBeInTheDocument());
      expect(within(screen.getByRole("row", { name: /Olly Gone/ })).getAllByText("—")).toHaveLength(2);
    } else {
      expect(within(mia).queryByText(/150\.50/)).not.toBeInTheDocument();
    }
  });

  test("the status filter asks the Service, is remembered, and search and role narrow the list", async () => {
    const calls = serve();
    const user = userEvent.setup();
    const { unmount } = renderPage("admin");
    await screen.findByText("2 results");
    expect(calls.filter((c) => c.path.startsWith("/members"))).toEqual([{ method: "GET", path: "/members" }]);
    await user.selectOptions(screen.getByRole("combobox", { name: "Status" }), "Inactive");
    await waitFor(() => expect(calls.at(-1)).toEqual({ method: "GET", path: "/members?status=inactive" }));
    unmount();

    renderPage("admin");
    await waitFor(() => expect(calls.at(-1)).toEqual({ method: "GET", path: "/members?status=inactive" }));
    expect(screen.getByRole("combobox", { name: "Status" })).toHaveValue("inactive");
    await screen.findByText("2 results");
    await user.type(screen.getByRole("searchbox", { name: "Search" }), "  PARK.io mia");
    expect(screen.getByText("0 results")).toBeInTheDocument();
    expect(screen.getByText("No people found")).toBeInTheDocument();
    await user.clear(screen.getByRole("searchbox", { name: "Search" }));
    await user.selectOptions(screen.getByRole("combobox", { name: "Role" }), "Member");
    expect(screen.getByText("1 result")).toBeInTheDocument();
    expect(screen.getByRole("rowheader", { name: "Olly Gone" })).toBeInTheDocument();
  });

  test("a load failure shows the Service's message", async () => {
    serve();
    server.use(http.get(`${API}/members`, () => HttpResponse.json({ error: "forbidden", message: "Members are hidden", code: "X" }, { status: 403 })));
    renderPage("admin");
    expect(await screen.findByRole("alert")).toHaveTextContent("Members are hidden");
  });

  test("Reactivate sends only the status and reloads", async () => {
    const calls = serve();
    const user = userEvent.setup();
    renderPage("admin");
    await user.click(await screen.findByRole("button", { name: "Reactivate Olly Gone" }));
    await waitFor(() => expect(writes(calls)).toEqual([{ method: "PATCH", path: `/members/${OLD.id}`, body: { status: "active" } }]));
    await waitFor(() => expect(calls.filter((c) => c.method === "GET" && c.path === "/members")).toHaveLength(2));
  });
});

describe("adding a person", () => {
  test("an admin adds a manager with a 37.5 hour week and rates, and the list reloads", async () => {
    const calls = serve();
    const user = userEvent.setup();
    renderPage("admin");
    await user.click(await screen.findByRole("button", { name: "+ Add person" }));
    const dialog = screen.getByRole("dialog", { name: "Add a person" });
    await user.click(within(dialog).getByRole("button", { name: "Add person" }));
    expect(within(dialog).getByRole("alert")).toHaveTextContent("Name is required");

    await user.type(within(dialog).getByRole("textbox", { name: "Name" }), "  Jo Bloggs ");
    await user.type(within(dialog).getByRole("textbox", { name: "Email" }), "jo@bloggs");
    await user.click(within(dialog).getByRole("button", { name: "Add person" }));
    expect(within(dialog).getByRole("alert")).toHaveTextContent("Enter a valid email address");
    await user.type(within(dialog).getByRole("textbox", { name: "Email" }), ".com");
    await user.selectOptions(within(dialog).getByRole("combobox", { name: "Role" }), "manager");
    expect(within(dialog).getByText(/Can access every project and financials/)).toBeInTheDocument();
    expect(within(dialog).queryByRole("checkbox", { name: "Allow access to every current and future project" })).not.toBeInTheDocument();
    await user.clear(within(dialog).getByRole("spinbutton", { name: "Capacity (hrs/wk)" }));
    await user.type(within(dialog).getByRole("spinbutton", { name: "Capacity (hrs/wk)" }), "37.5");
    await user.type(within(dialog).getByRole("spinbutton", { name: "Bill rate (AUD/hr)" }), "150.50");
    await user.type(within(dialog).getByRole("spinbutton", { name: "Cost rate (AUD/hr)" }), "80");
    await user.click(within(dialog).getByRole("button", { name: "Add person" }));

    await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());
    expect(writes(calls)).toEqual([
      {
        method: "POST",
        path: "/members",
        body: {
          name: "Jo Bloggs",
          email: "jo@bloggs.com",
          role: "manager",
          timezone: expect.any(String),
          weekly_capacity_seconds: 135000,
          is_contractor: false,
          default_billable_rate_minor: 15050,
          cost_rate_minor: 8000,
          has_access_to_all_future_projects: false,
        },
      },
    ]);
    await waitFor(() => expect(calls.filter((c) => c.method === "GET" && c.path === "/members")).toHaveLength(2));
  });

  test("a member with every project, no rates, as a contractor; a refusal keeps the dialog and its values", async () => {
    const calls = serve();
    server.use(
      http.post(`${API}/members`, async ({ request }) => {
        calls.push({ method: "POST", path: "/members", body: await request.json() });
        return HttpResponse.json({ error: "conflict", message: "Already a member of this organisation", code: "ALREADY_MEMBER" }, { status: 409 });
      }),
    );
    const user = userEvent.setup();
    renderPage("admin");
    await user.click(await screen.findByRole("button", { name: "+ Add person" }));
    const dialog = screen.getByRole("dialog", { name: "Add a person" });
    await user.type(within(dialog).getByRole("textbox", { name: "Name" }), "Lu");
    await user.type(within(dialog).getByRole("textbox", { name: "Email" }), "lu@x.co");
    await user.click(within(dialog).getByRole("checkbox", { name: "Allow access to every current and future project" }));
    await user.click(within(dialog).getByRole("checkbox", { name: "Contractor" }));
    await user.click(within(dialog).getByRole("button", { name: "Add person" }));
    expect(await within(dialog).findByRole("alert")).toHaveTextContent("Already a member of this organisation");
    expect(writes(calls)[0]!.body).toMatchObject({
      role: "member",
      weekly_capacity_seconds: 144000,
      default_billable_rate_minor: null,
      cost_rate_minor: null,
      is_contractor: true,
      has_access_to_all_future_projects: true,
    });
    expect(within(dialog).getByRole("textbox", { name: "Name" })).toHaveValue("Lu");
  });
});

describe("editing a person", () => {
  test("a manager's Edit shows the three hints and sends only the two rates", async () => {
    const calls = serve();
    const user = userEvent.setup();
    renderPage("manager");
    await user.click(await screen.findByRole("button", { name: "Edit Mia Park" }));
    const dialog = screen.getByRole("dialog", { name: "Edit person — Mia Park" });
    expect(within(dialog).getByRole("combobox", { name: "Role" })).toBeDisabled();
    expect(within(dialog).getByRole("combobox", { name: "Status" })).toBeDisabled();
    expect(within(dialog).getByRole("checkbox", { name: "Contractor" })).toBeDisabled();
    expect(within(dialog).getByRole("combobox", { name: "Role" })).toHaveAccessibleDescription("Only an admin can change a person’s role.");
    expect(within(dialog).getByRole("combobox", { name: "Status" })).toHaveAccessibleDescription("Only an admin can activate or deactivate a person.");
    expect(within(dialog).getByRole("checkbox", { name: "Contractor" })).toHaveAccessibleDescription("Only an admin can change contractor status.");
    expect(within(dialog).getByRole("spinbutton", { name: "Bill rate (AUD/hr)" })).toHaveValue(150.5);
    await user.clear(within(dialog).getByRole("spinbutton", { name: "Cost rate (AUD/hr)" }));
    await user.click(within(dialog).getByRole("button", { name: "Save" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());
    // The untouched daily-target form sends no schedule.
    expect(writes(calls)).toEqual([{ method: "PATCH", path: `/members/${MIA.id}`, body: { default_billable_rate_minor: 15050, cost_rate_minor: null } }]);
  });

  test("pending schedule input is saved before the person, and a refused schedule stops the save", async () => {
    const calls = serve();
    const user = userEvent.setup();
    renderPage("admin");
    await user.click(await screen.findByRole("button", { name: "Edit Mia Park" }));
    const dialog = screen.getByRole("dialog", { name: "Edit person — Mia Park" });
    await user.type(await within(dialog).findByRole("spinbutton", { name: "Mon total hours" }), "7.5");
    expect(within(dialog).getByRole("spinbutton", { name: "Mon billable hours" })).toHaveValue(6);
    expect(within(dialog).getByText(/Unsaved schedule — saved with Save, or click "Add schedule" below\./)).toBeInTheDocument();
    await user.click(within(dialog).getByRole("button", { name: "Save" }));
    expect(await within(dialog).findByText("Daily targets: Effective date is required")).toBeInTheDocument();
    expect(writes(calls)).toEqual([]);

    await user.type(within(dialog).getByLabelText("Effective from"), "2026-03-02");
    await user.click(within(dialog).getByRole("button", { name: "Save" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());
    expect(writes(calls).map((c) => `${c.method} ${c.path}`)).toEqual([`POST /members/${MIA.id}/daily-targets`, `PATCH /members/${MIA.id}`]);
    expect(writes(calls)[0]!.body).toMatchObject({ effective_from: "2026-03-02", mon_total_seconds: 27000, mon_billable_seconds: 21600, tue_total_seconds: 0 });
    expect(writes(calls)[1]!.body).toEqual({ default_billable_rate_minor: 15050, cost_rate_minor: 8000, role: "manager", status: "active", is_contractor: false });
  });

  test("without the hours targets switch there is no schedule form", async () => {
    serve({ features: featureSettings(["hours_targets"]) });
    const user = userEvent.setup();
    renderPage("admin");
    await user.click(await screen.findByRole("button", { name: "Edit Mia Park" }));
    const dialog = screen.getByRole("dialog", { name: "Edit person — Mia Park" });
    expect(await within(dialog).findByRole("heading", { name: "Cost-rate timeline" })).toBeInTheDocument();
    expect(within(dialog).queryByRole("heading", { name: /Daily targets/ })).not.toBeInTheDocument();
  });
});

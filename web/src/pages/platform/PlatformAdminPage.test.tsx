import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { MemoryRouter } from "react-router";
import PlatformAdminPage from "./PlatformAdminPage";
import { clearSession } from "../../lib/session/session";
import { API, server, setupMswServer } from "../../test/msw";
import { signIn } from "../../test/fixtures";
import { featureSettings } from "../../test/features";

setupMswServer();

const SIGNUP = "/orvane/auth/self-serve-signup-enabled";

function serve({ signup = "false", isPlatformAdmin = true } = {}) {
  const calls: string[] = [];
  const writes: { method: string; path: string; body: unknown }[] = [];
  let features = featureSettings([]);
  let admins = [
    { id: "a1", email: "admin@demo.velmora.test" },
    { id: "a2", email: "ops@demo.velmora.test" },
  ];
  const record = async (method: string, path: string, request: Request) => {
    const text = await request.text();
    writes.push({ method, path, body: text ? JSON.parse(text) : undefined });
  };
  server.use(
    http.get(`${API}/auth/me`, () => HttpResponse.json({ isPlatformAdmin })),
    http.all(`${API}/platform/*`, ({ request }) => {
      calls.push(`${request.method} ${new URL(request.url).pathname.replace("/api", "")}`);
    }),
    http.get(`${API}/platform/ssm-parameters`, () =>
      HttpResponse.json([
        { name: "/orvane/api/key", value: null, type: "SecureString" },
        { name: "/orvane/app/banner", value: "Hello", type: "String" },
        { name: SIGNUP, value: signup, type: "String" },
      ]),
    ),
    http.put(`${API}/platform/ssm-parameters`, async ({ request }) => {
      const body = (await request.clone().json()) as { name: string; value: string; type: string };
      await record("PUT", "ssm-parameters", request);
      return HttpResponse.json(body);
    }),
    http.get(`${API}/platform/orgs`, () => HttpResponse.json([{ orgId: "o1", name: "Lane & Co", createdAt: "2026-02-03T00:00:00Z" }])),
    http.get(`${API}/platform/orgs/:id/features`, () => HttpResponse.json(features)),
    http.patch(`${API}/platform/orgs/:id/features`, async ({ request, params }) => {
      const body = (await request.clone().json()) as { features: Record<string, boolean> };
      await record("PATCH", `orgs/${String(params.id)}/features`, request);
      const off = Object.entries(body.features).filter(([, on]) => !on).map(([key]) => key);
      features = featureSettings(off);
      return HttpResponse.json(features);
    }),
    http.get(`${API}/platform/admins`, () => HttpResponse.json(admins)),
    http.post(`${API}/platform/admins`, async ({ request }) => {
      const { email } = (await request.clone().json()) as { email: string };
      await record("POST", "admins", request);
      admins = [...admins, { id: "a3", email }];
      return HttpResponse.json({ id: "a3", email }, { status: 201 });
    }),
    http.delete(`${API}/platform/admins/:id`, async ({ request, params }) => {
      await record("DELETE", `admins/${String(params.id)}`, request);
      admins = admins.filter((a) => a.id !== params.id);
      return new HttpResponse(null, { status: 204 });
    }),
  );
  return { calls, writes };
}

function renderPage() {
  return render(
    <MemoryRouter>
      <PlatformAdminPage />
    </MemoryRouter>,
  );
}

beforeEach(() => {
  clearSession();
  signIn("t", { role: "admin" });
});

describe("access", () => {
  test("someone who is not a platform administrator is turned away and no console call is made", async () => {
    const { calls } = serve({ isPlatformAdmin: false });
    renderPage();
    expect(screen.getByText("Checking access…")).toBeInTheDocument();
    expect(await screen.findByText("Access restricted")).toBeInTheDocument();
    expect(screen.getByText("This area is limited to platform administrators.")).toBeInTheDocument();
    expect(calls).toEqual([]);
  });

  test("a failed check says so and makes no console call", async () => {
    const { calls } = serve();
    server.use(http.get(`${API}/auth/me`, () => HttpResponse.json({ error: "down" }, { status: 500 })));
    renderPage();
    expect(await screen.findByText("Could not verify access")).toBeInTheDocument();
    expect(screen.getByText("The platform-admin check failed. Reload the page to try again.")).toBeInTheDocument();
    expect(calls).toEqual([]);
  });
});

describe("registration switch", () => {
  test.each([
    ["  TRUE ", "Open", "Closed", "false"],
    ["yes", "Closed", "Open", "true"],
    ["1", "Open", "Closed", "false"],
  ])("%j reads as %s; saving %s writes %s as a String", async (stored, shown, choose, written) => {
    const { writes } = serve({ signup: stored });
    const user = userEvent.setup();
    renderPage();
    const select = await screen.findByRole("combobox", { name: "Availability" });
    await waitFor(() => expect(select).toHaveDisplayValue(shown));
    await user.selectOptions(select, choose);
    await user.click(screen.getByRole("button", { name: "Save registration setting" }));
    await waitFor(() => expect(writes).toEqual([{ method: "PUT", path: "ssm-parameters", body: { name: SIGNUP, value: written, type: "String" } }]));
    expect(await screen.findByRole("textbox", { name: `Value for ${SIGNUP}` })).toHaveValue(written);
  });
});

test("a secure parameter shows only a mask and cannot be saved; a plain one is saved as typed", async () => {
  const { writes } = serve();
  const user = userEvent.setup();
  renderPage();
  const secret = await screen.findByRole("textbox", { name: "Value for /orvane/api/key" });
  expect(secret).toHaveValue("••••••••");
  expect(secret).toBeDisabled();
  expect(screen.getByRole("button", { name: "Save /orvane/api/key" })).toBeDisabled();

  const banner = screen.getByRole("textbox", { name: "Value for /orvane/app/banner" });
  await user.clear(banner);
  await user.type(banner, "Maintenance at noon");
  await user.click(screen.getByRole("button", { name: "Save /orvane/app/banner" }));
  await waitFor(() =>
    expect(writes).toEqual([{ method: "PUT", path: "ssm-parameters", body: { name: "/orvane/app/banner", value: "Maintenance at noon", type: "String" } }]),
  );
});

test("switching a feature off for an organisation sends one change and shows what depends on it", async () => {
  const { writes } = serve();
  const user = userEvent.setup();
  renderPage();
  await user.click(await screen.findByRole("button", { name: "Manage Lane & Co" }));
  expect(screen.getByRole("button", { name: "Manage Lane & Co" })).toHaveTextContent("Selected");
  const card = await screen.findByRole("region", { name: "Lane & Co" });
  const clients = await within(card).findByRole("checkbox", { name: "Client management for Lane & Co" });
  expect(clients).toBeChecked();
  await user.click(clients);
  await waitFor(() => expect(writes).toEqual([{ method: "PATCH", path: "orgs/o1/features", body: { features: { clients: false } } }]));
  const invoices = within(card).getByRole("row", { name: /Invoice creation/ });
  await waitFor(() => expect(invoices).toHaveTextContent("Requires clients"));
  expect(within(card).getByRole("row", { name: /Client management/ })).toHaveTextContent("Disabled");
});

test("platform admins are added by e-mail and removed after confirming", async () => {
  const { writes } = serve();
  const user = userEvent.setup();
  renderPage();
  const list = await screen.findByRole("list", { name: "Platform admins" });
  expect(screen.getByRole("button", { name: "Add" })).toBeDisabled();
  await user.type(screen.getByRole("textbox", { name: "Add admin by email" }), " member@demo.velmora.test ");
  await user.click(screen.getByRole("button", { name: "Add" }));
  expect(await within(list).findByText("member@demo.velmora.test")).toBeInTheDocument();
  expect(screen.getByRole("textbox", { name: "Add admin by email" })).toHaveValue("");

  await user.click(screen.getByRole("button", { name: "Remove platform admin ops@demo.velmora.test" }));
  const dialog = await screen.findByRole("alertdialog", { name: "Remove platform administrator?" });
  expect(dialog).toHaveTextContent("ops@demo.velmora.test will immediately lose cross-organisation platform access.");
  await user.click(within(dialog).getByRole("button", { name: "Remove access" }));
  await waitFor(() => expect(within(list).queryByText("ops@demo.velmora.test")).not.toBeInTheDocument());
  expect(writes.map((w) => [w.method, w.path, w.body])).toEqual([
    ["POST", "admins", { email: "member@demo.velmora.test" }],
    ["DELETE", "admins/a2", undefined],
  ]);
});

test("a refused removal is shown in the section", async () => {
  serve();
  server.use(http.delete(`${API}/platform/admins/:id`, () => HttpResponse.json({ error: "conflict", message: "The last platform admin cannot be removed" }, { status: 409 })));
  const user = userEvent.setup();
  renderPage();
  await user.click(await screen.findByRole("button", { name: "Remove platform admin ops@demo.velmora.test" }));
  await user.click(within(await screen.findByRole("alertdialog")).getByRole("button", { name: "Remove access" }));
  const section = screen.getByRole("region", { name: "Platform admins" });
  expect(await within(section).findByRole("alert")).toHaveTextContent("The last platform admin cannot be removed");
  expect(within(section).getByText("ops@demo.velmora.test")).toBeInTheDocument();
});

test("a section that cannot load is named in the page's alert, and the others still show", async () => {
  serve();
  server.use(http.get(`${API}/platform/orgs`, () => HttpResponse.json({ error: "down", message: "Organisations are unavailable" }, { status: 503 })));
  renderPage();
  const alert = await screen.findByText("Organisations: Organisations are unavailable");
  expect(alert.closest("[role=alert]")).not.toBeNull();
  expect(await screen.findByRole("list", { name: "Platform admins" })).toBeInTheDocument();
});

import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { MemoryRouter } from "react-router";
import { fetchClientSummary, invalidateClientSummary, type ClientSummary } from "../../lib/api/clientSummary";
import { OrgFeatureProvider } from "../../lib/org/OrgFeatureProvider";
import { resetOrgSettingsCache } from "../../lib/org/orgSettingsCache";
import { clearSession } from "../../lib/session/session";
import type { OrgRole } from "../../lib/types";
import { featureSettings, orgSettings } from "../../test/features";
import { signIn } from "../../test/fixtures";
import { API, server, setupMswServer } from "../../test/msw";
import ClientsPage from "./ClientsPage";

setupMswServer();

// The real cache, watched: a test can wait on the very answer the page waits on.
vi.mock("../../lib/api/clientSummary", async (importOriginal) => {
  const real = await importOriginal<typeof import("../../lib/api/clientSummary")>();
  return { ...real, fetchClientSummary: vi.fn(real.fetchClientSummary) };
});

const usd = (amountMinor: number) => ({ currency: "USD", amountMinor });

function summary(clientId: string, name: string, extra: Partial<ClientSummary> = {}): ClientSummary {
  return { clientId, name, isActive: true, activeProjectCount: 0, ...extra };
}

const ACME = summary("c-acme", "Acme Inc.", {
  activeProjectCount: 2,
  primaryContact: { name: "Jo Park", email: "jo@acme.example" },
  authorisationAttentionCount: 3,
  sentAuthorisationRequestCount: 2,
  oldestAuthorisationRequestAt: new Date(Date.now() - 3 * 86_400_000 - 60_000).toISOString(),
  invoiceableAuthoritative: false,
  uninvoicedByCurrency: [usd(125_000)],
  sentUnpaidByCurrency: [usd(5_000)],
  sentUnpaidInvoiceCount: 1,
  lastActivityAt: "2026-03-02T09:30:00.000Z",
});
const GLOBEX = summary("c-globex", "Globex", { primaryContact: { name: "Ann Lee" }, invoiceableAuthoritative: true, invoiceableByCurrency: [usd(700)] });
const INITECH = summary("c-initech", "Initech", { isActive: false });

interface Deferred {
  release: () => void;
}

/** Serves the summary from a list the test can change; a held answer waits for release(). */
function serveSummaries(initial: ClientSummary[]) {
  const state = { list: initial, calls: 0, hold: undefined as Promise<void> | undefined };
  server.use(
    http.get(`${API}/clients/summary`, async () => {
      state.calls += 1;
      const answer = structuredClone(state.list);
      const hold = state.hold;
      state.hold = undefined;
      if (hold) await hold;
      return HttpResponse.json(answer);
    }),
  );
  const holdNext = (): Deferred => {
    let release!: () => void;
    state.hold = new Promise<void>((resolve) => (release = resolve));
    return { release };
  };
  return { state, holdNext };
}

function serveOrg(settings: Record<string, unknown> = {}) {
  server.use(
    http.get(`${API}/orgs/me/features`, () => HttpResponse.json(featureSettings())),
    http.get(`${API}/orgs/me`, () => HttpResponse.json(orgSettings(settings))),
  );
}

function renderPage() {
  return render(
    <MemoryRouter initialEntries={["/clients"]}>
      <OrgFeatureProvider>
        <ClientsPage />
      </OrgFeatureProvider>
    </MemoryRouter>,
  );
}

const rowNames = () =>
  within(screen.getByRole("table"))
    .getAllByRole("row")
    .slice(1)
    .map((row) => within(row).getAllByRole("link")[0]!.textContent);

beforeEach(() => {
  vi.mocked(fetchClientSummary).mockClear();
  clearSession();
  invalidateClientSummary();
  resetOrgSettingsCache();
});

describe("the list", () => {
  test("shows the columns with their fallbacks and filters, searches and sorts in memory", async () => {
    signIn("t", { role: "admin" });
    serveOrg();
    serveSummaries([GLOBEX, INITECH, ACME]);
    const user = userEvent.setup();
    renderPage();

    expect(screen.getByRole("status", { name: "Loading" })).toBeInTheDocument();
    await screen.findByRole("table");
    expect(within(screen.getByRole("table")).getAllByRole("columnheader").map((cell) => cell.textContent)).toEqual([
      "Client",
      "Active projects",
      "Authorisation attention",
      "Invoiceable / rated uninvoiced",
      "Sent, unpaid invoices",
      "Last commercial activity",
    ]);
    expect(rowNames()).toEqual(["Acme Inc.", "Globex"]);

    const acme = screen.getByRole("row", { name: /Acme Inc\./ });
    expect(within(acme).getByRole("link", { name: "Acme Inc." })).toHaveAttribute("href", "/clients/c-acme");
    expect(within(acme).getByRole("link", { name: "Email Jo Park" })).toHaveAttribute("href", "mailto:jo@acme.example");
    expect(within(acme).getAllByRole("cell").map((cell) => cell.textContent)).toEqual([
      "2",
      "32 waiting · oldest 3d",
      "Rated uninvoiced time1250.00",
      "50.001 invoice",
      "2 Mar 2026",
    ]);
    const globex = screen.getByRole("row", { name: /Globex/ });
    // No email: the name is plain text. Fields a member would not receive read "—".
    expect(within(globex).queryByRole("link", { name: /Email/ })).not.toBeInTheDocument();
    expect(within(globex).getAllByRole("cell").map((cell) => cell.textContent)).toEqual(["0", "0", "Invoiceable7.00", "—", "—"]);

    await user.selectOptions(screen.getByLabelText("Client status"), "Inactive clients");
    expect(rowNames()).toEqual(["Initech"]);
    expect(within(screen.getByRole("row", { name: /Initech/ })).getByText("Inactive")).toBeInTheDocument();

    await user.selectOptions(screen.getByLabelText("Client status"), "All clients");
    await user.type(screen.getByRole("searchbox", { name: "Search clients" }), "JO@ACME");
    expect(rowNames()).toEqual(["Acme Inc."]);
    await user.clear(screen.getByRole("searchbox", { name: "Search clients" }));

    await user.selectOptions(screen.getByLabelText("Portfolio view"), "Rated / invoiceable work");
    expect(rowNames()).toEqual(["Acme Inc.", "Globex"]);
    await user.selectOptions(screen.getByLabelText("Sort clients"), "Recent activity");
    expect(rowNames()).toEqual(["Acme Inc.", "Globex"]);
    await user.selectOptions(screen.getByLabelText("Portfolio view"), "Setup incomplete");
    expect(screen.queryByRole("table")).not.toBeInTheDocument();
    expect(screen.getByText("No clients match these filters.")).toBeInTheDocument();
  });

  test.each<[OrgRole, number]>([
    ["admin", 2],
    ["manager", 2],
    ["member", 0],
  ])("with no clients at all, a %s sees the first-run state and %i New client buttons", async (role, buttons) => {
    signIn("t", { role });
    serveOrg();
    serveSummaries([]);
    renderPage();
    expect(await screen.findByText("No clients yet")).toBeInTheDocument();
    expect(screen.getByText("Create your first client to start organizing projects and contacts.")).toBeInTheDocument();
    expect(screen.queryAllByRole("button", { name: "+ New client" })).toHaveLength(buttons);
  });

  test("shows 50 rows at a time; any change of choices goes back to 50", async () => {
    // Counted from the markup: role queries over a hundred rows are slow.
    const rowCount = () => screen.getByRole("table").querySelectorAll("tbody tr").length;
    signIn("t", { role: "member" });
    serveOrg();
    const many = Array.from({ length: 120 }, (_, index) => summary(`c${index}`, `Client ${String(index).padStart(3, "0")}`));
    serveSummaries(many);
    const user = userEvent.setup();
    renderPage();

    const moreButton = await screen.findByRole("button", { name: "Show more (70 remaining)" });
    await user.click(moreButton);
    expect(rowCount()).toBe(100);
    // The keyboard carries on from the first added row.
    await waitFor(() => expect(document.activeElement).toHaveTextContent("Client 050"));

    await user.selectOptions(screen.getByLabelText("Sort clients"), "Oldest request");
    expect(rowCount()).toBe(50);
    await user.click(screen.getByRole("button", { name: "Show more (70 remaining)" }));
    // The same row again after a reset: focus still moves there.
    await waitFor(() => expect(document.activeElement).toHaveTextContent("Client 050"));
    await user.click(screen.getByRole("button", { name: "Show more (20 remaining)" }));
    expect(rowCount()).toBe(120);
    // The button is gone, and focus did not go with it.
    expect(screen.queryByRole("button", { name: /Show more/ })).not.toBeInTheDocument();
    await waitFor(() => expect(document.activeElement).toHaveTextContent("Client 100"));

    fireEvent.change(screen.getByRole("searchbox", { name: "Search clients" }), { target: { value: "Client 0" } });
    expect(rowCount()).toBe(50);
    expect(screen.getByRole("button", { name: "Show more (50 remaining)" })).toBeInTheDocument();
  });
});

describe("loading", () => {
  test("a cached list shows at once and is refreshed; a failed refresh keeps it and says why", async () => {
    signIn("t", { role: "manager" });
    serveOrg();
    const { state } = serveSummaries([ACME]);
    await fetchClientSummary();
    server.use(http.get(`${API}/clients/summary`, () => HttpResponse.json({ error: "Summary is resting" }, { status: 503 })));

    renderPage();
    // Straight from the cache: no skeleton, no wait.
    expect(rowNames()).toEqual(["Acme Inc."]);
    expect(await screen.findByRole("alert")).toHaveTextContent("Summary is resting");
    expect(rowNames()).toEqual(["Acme Inc."]);
    expect(state.calls).toBe(1);
    await userEvent.setup().click(screen.getByRole("button", { name: "Dismiss" }));
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
  });

  test("without a cached list, a failure shows the page's words", async () => {
    signIn("t", { role: "manager" });
    serveOrg();
    server.use(http.get(`${API}/clients/summary`, () => HttpResponse.json([{ clientId: 5 }])));
    renderPage();
    expect(await screen.findByRole("alert")).toHaveTextContent("Failed to load clients");
    expect(screen.queryByRole("status", { name: "Loading" })).not.toBeInTheDocument();
  });

  test("an answer overtaken by a later request is dropped", async () => {
    signIn("t", { role: "admin" });
    serveOrg();
    const { state, holdNext } = serveSummaries([ACME]);
    const first = holdNext();
    server.use(http.post(`${API}/clients`, () => HttpResponse.json({ id: "c-new", name: "Northwind Traders", currency: "USD", isActive: true }, { status: 201 })));
    const user = userEvent.setup();
    renderPage();
    await waitFor(() => expect(state.calls).toBe(1));

    // The create reloads while the first answer (without the new client) is still on its way.
    state.list = [ACME, summary("c-new", "Northwind Traders")];
    await user.click(screen.getByRole("button", { name: "+ New client" }));
    await user.type(screen.getByLabelText("Client name"), "Northwind Traders");
    await user.click(screen.getByRole("button", { name: "Create client" }));
    await screen.findByRole("link", { name: "Northwind Traders" });
    expect(state.calls).toBe(2);

    // The page took its callback on this promise first, so it has run once this settles.
    const firstAnswer = vi.mocked(fetchClientSummary).mock.results[0]!.value as Promise<ClientSummary[]>;
    await act(async () => {
      first.release();
      expect(await firstAnswer).toHaveLength(1);
    });
    expect(rowNames()).toEqual(["Acme Inc.", "Northwind Traders"]);
  });
});

describe("New client", () => {
  function recordCreates(reply: () => Response | Promise<Response>) {
    const bodies: unknown[] = [];
    server.use(
      http.post(`${API}/clients`, async ({ request }) => {
        bodies.push(await request.json());
        return reply();
      }),
    );
    return bodies;
  }

  test.each<[string, Record<string, unknown>, string | undefined, Record<string, unknown>]>([
    ["management off: no currency asked or sent", { currencyManagementEnabled: false, activeCurrencies: ["AUD", "USD"] }, undefined, {}],
    ["management on: starts at the default", { currencyManagementEnabled: true, activeCurrencies: ["usd", " AUD", "dollars"], defaultCurrency: "USD" }, "USD", { currency: "USD" }],
    ["management on, nothing offered", { currencyManagementEnabled: true, activeCurrencies: ["dollars"], defaultCurrency: "USD" }, undefined, {}],
  ])("%s", async (_, settings, shown, sent) => {
    signIn("t", { role: "manager" });
    serveOrg(settings);
    const { state } = serveSummaries([ACME]);
    const bodies = recordCreates(() => HttpResponse.json({ id: "c-n", name: "Northwind Traders", currency: "USD", isActive: true }, { status: 201 }));
    const user = userEvent.setup();
    renderPage();
    await screen.findByRole("table");

    await user.click(screen.getByRole("button", { name: "+ New client" }));
    const dialog = screen.getByRole("dialog", { name: "New client" });
    const name = within(dialog).getByLabelText("Client name");
    expect(name).toHaveFocus();
    expect(name).toHaveAttribute("placeholder", "Acme Inc.");
    if (shown) {
      await waitFor(() => expect(within(dialog).getByLabelText("Currency")).toHaveValue(shown));
      expect(within(dialog).getAllByRole("option").map((o) => o.textContent)).toEqual(["AUD", "USD"]);
    }

    await user.type(name, "   ");
    await user.click(within(dialog).getByRole("button", { name: "Create client" }));
    expect(within(dialog).getByRole("alert")).toHaveTextContent("Client name required");
    expect(bodies).toEqual([]);

    await user.type(name, " Northwind Traders ");
    await user.click(within(dialog).getByRole("button", { name: "Create client" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());
    expect(bodies).toEqual([{ name: "Northwind Traders", ...sent }]);
    expect(state.calls).toBe(2);
    if (!shown) {
      // The settings have long arrived; still no choice is offered.
      await user.click(screen.getByRole("button", { name: "+ New client" }));
      expect(within(screen.getByRole("dialog")).queryByLabelText("Currency")).not.toBeInTheDocument();
    }
  });

  test("shows Creating… while busy and cannot be dismissed then, keeps the dialog on a refusal, and Escape closes without saving", async () => {
    signIn("t", { role: "admin" });
    serveOrg({ currencyManagementEnabled: true, activeCurrencies: ["AUD", "USD"], defaultCurrency: "GBP" });
    const { state } = serveSummaries([ACME]);
    let refuse!: () => void;
    const bodies = recordCreates(
      () => new Promise<Response>((resolve) => (refuse = () => resolve(HttpResponse.json({ error: "A client with this name exists" }, { status: 400 })))),
    );
    const user = userEvent.setup();
    renderPage();
    await user.click(await screen.findByRole("button", { name: "+ New client" }));
    const dialog = screen.getByRole("dialog", { name: "New client" });
    // The default is not offered: the first listed is.
    await waitFor(() => expect(within(dialog).getByLabelText("Currency")).toHaveValue("AUD"));
    await user.selectOptions(within(dialog).getByLabelText("Currency"), "USD");
    await user.type(within(dialog).getByLabelText("Client name"), "Acme Inc.");
    await user.click(within(dialog).getByRole("button", { name: "Create client" }));

    const busy = await within(dialog).findByRole("button", { name: "Creating…" });
    expect(busy).toBeDisabled();
    await waitFor(() => expect(bodies).toEqual([{ name: "Acme Inc.", currency: "USD" }]));
    // While the create runs the dialog stays: its answer must not close a later one.
    expect(within(dialog).getByRole("button", { name: "Cancel" })).toBeDisabled();
    await user.keyboard("{Escape}");
    expect(screen.getByRole("dialog", { name: "New client" })).toBeInTheDocument();
    refuse();
    expect(await within(dialog).findByRole("alert")).toHaveTextContent("A client with this name exists");
    expect(within(dialog).getByRole("button", { name: "Create client" })).toBeEnabled();
    expect(state.calls).toBe(1);

    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(bodies).toHaveLength(1);
  });
});

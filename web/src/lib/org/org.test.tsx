import { render, renderHook, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { OrgFeatureProvider, useOrgFeatures } from "./OrgFeatureProvider";
import { loadOrgSettings, resetOrgSettingsCache } from "./orgSettingsCache";
import { useOrgSettings } from "./useOrgSettings";
import { MoneyValue } from "../../components/MoneyValue";
import { CurrencySelect } from "../../components/CurrencySelect";
import { usePersistedFilter, oneOf } from "../hooks/usePersistedFilter";
import { clearSession } from "../session/session";
import { API, server, setupMswServer } from "../../test/msw";
import { signIn } from "../../test/fixtures";
import { featureSettings, orgSettings } from "../../test/features";

setupMswServer();

beforeEach(() => {
  localStorage.clear();
  resetOrgSettingsCache();
});
afterEach(() => clearSession());

describe("feature switches", () => {
  it("without a provider everything is enabled and visible, and nothing loads", () => {
    const { result } = renderHook(() => useOrgFeatures());
    expect(result.current).toMatchObject({ loading: false, failed: false, settings: undefined });
    expect(result.current.enabled("invoices")).toBe(true);
    expect(result.current.visible("invoices")).toBe(true);
  });

  it("answers from the loaded states, and everything counts as on after a failure", async () => {
    signIn();
    server.use(http.get(`${API}/orgs/me/features`, () => HttpResponse.json(featureSettings(["clients"]))));
    const { result } = renderHook(() => useOrgFeatures(), { wrapper: OrgFeatureProvider });
    expect(result.current.loading).toBe(true);
    expect(result.current.enabled("invoices")).toBe(true);
    await waitFor(() => expect(result.current.loading).toBe(false));
    expect(result.current.enabled("invoices")).toBe(false);
    expect(result.current.state("invoices")).toMatchObject({ orgEnabled: true, blockedBy: ["clients"] });
    expect(result.current.enabled("approvals")).toBe(true);
    expect(result.current.enabled("no-such-feature")).toBe(false);

    server.use(http.get(`${API}/orgs/me/features`, () => HttpResponse.json({ definitions: "broken" })));
    await result.current.refresh();
    await waitFor(() => expect(result.current.failed).toBe(true));
  });
});

describe("organisation settings cache", () => {
  it("shares one pending call, and a call from before a reset answers but does not refill", async () => {
    signIn();
    let calls = 0;
    server.use(
      http.get(`${API}/orgs/me`, () => {
        calls += 1;
        return HttpResponse.json(orgSettings({ name: `Call ${calls}` }));
      }),
    );
    const first = loadOrgSettings();
    const second = loadOrgSettings();
    expect(second).toBe(first);
    resetOrgSettingsCache();
    expect((await first).name).toBe("Call 1");
    expect((await loadOrgSettings()).name).toBe("Call 2");
    expect((await loadOrgSettings()).name).toBe("Call 2");
    expect(calls).toBe(2);
  });

  it("takes the week start from the settings, else the session, and fails only when neither is known", async () => {
    server.use(http.get(`${API}/orgs/me`, () => HttpResponse.json({ error: "down" }, { status: 500 })));
    signIn("t", { weekStartDay: 3 });
    const withSession = renderHook(() => useOrgSettings());
    await waitFor(() => expect(withSession.result.current.weekStartDay).toBe(3));
    expect(withSession.result.current.failed).toBe(false);
    withSession.unmount();

    signIn("t", { weekStartDay: undefined });
    const without = renderHook(() => useOrgSettings());
    await waitFor(() => expect(without.result.current.failed).toBe(true));
  });
});

describe("MoneyValue", () => {
  it.each([
    ["currency management off: a plain two-decimal number", { currencyManagementEnabled: false, activeCurrencies: ["AUD"] }, 12345, "AUD", "123.45"],
    ["no currency given", { currencyManagementEnabled: true, activeCurrencies: ["AUD"] }, 12345, undefined, "123.45"],
    ["one active currency: with its symbol", { currencyManagementEnabled: true, activeCurrencies: ["USD"] }, 12345, "USD", "$123.45"],
    ["several: the number and the code", { currencyManagementEnabled: true, activeCurrencies: ["AUD", "NZD"] }, 12345, "nzd", "123.45NZD"],
    ["an unknown code falls back", { currencyManagementEnabled: true, activeCurrencies: ["AUD", "NZD"] }, 500, "ZZ9", "5.00"],
  ])("%s", async (_, settings, minor, currency, text) => {
    signIn();
    server.use(http.get(`${API}/orgs/me`, () => HttpResponse.json(orgSettings(settings))));
    const { container } = render(<MoneyValue minor={minor} currency={currency} />);
    await waitFor(() => expect(container.textContent).toBe(text));
  });

  it("shows the fallback without an amount", () => {
    server.use(http.get(`${API}/orgs/me`, () => HttpResponse.json(orgSettings())));
    render(<MoneyValue minor={null} currency="AUD" fallback="n/a" />);
    expect(screen.getByText("n/a")).toBeInTheDocument();
  });
});

describe("usePersistedFilter", () => {
  function StatusFilter() {
    const [status, setStatus] = usePersistedFilter("projects.status", "active", oneOf(["active", "archived", "all"] as const));
    return (
      <button type="button" onClick={() => setStatus("archived")}>
        Status {status}
      </button>
    );
  }

  it("starts from the default when the stored value fails the check, and overwrites it on the first change", async () => {
    signIn();
    const key = "ov_filter:22222222-2222-4222-8222-222222222222:11111111-1111-4111-8111-111111111111:projects.status";
    localStorage.setItem(key, JSON.stringify("deleted"));
    render(<StatusFilter />);
    const button = screen.getByRole("button", { name: "Status active" });
    await userEvent.setup().click(button);
    expect(screen.getByRole("button", { name: "Status archived" })).toBeInTheDocument();
    expect(localStorage.getItem(key)).toBe('"archived"');
  });

  it("keeps filters apart per organisation and user, with placeholders when signed out", () => {
    localStorage.setItem("ov_filter:no-org:anonymous:projects.status", '"all"');
    render(<StatusFilter />);
    expect(screen.getByRole("button", { name: "Status all" })).toBeInTheDocument();
  });
});

describe("CurrencySelect", () => {
  it.each([
    ["hidden while currencies are not managed", { currencyManagementEnabled: false, activeCurrencies: ["AUD"] }, {}, null],
    ["the organisation's active currencies, normalised", { currencyManagementEnabled: true, activeCurrencies: ["usd", "AUD", "euro"] }, {}, ["", "AUD", "USD"]],
    ["its own list and switch win", { currencyManagementEnabled: false, activeCurrencies: [] }, { currencies: ["nzd"], currencyManagementEnabled: true }, ["", "NZD"]],
    ["hidden with no currency left", { currencyManagementEnabled: true, activeCurrencies: ["dollars"] }, {}, null],
  ])("%s", async (_, org, own, options) => {
    signIn();
    server.use(http.get(`${API}/orgs/me`, () => HttpResponse.json(orgSettings(org))));
    render(<CurrencySelect label="Currency" value="" onChange={() => {}} allowBlank {...own} />);
    if (options === null) {
      await waitFor(() => expect(loadOrgSettings()).resolves.toBeTruthy());
      expect(screen.queryByRole("combobox")).not.toBeInTheDocument();
    } else {
      const select = await screen.findByRole("combobox", { name: "Currency" });
      expect([...select.querySelectorAll("option")].map((o) => o.value)).toEqual(options);
      expect(select.querySelector("option")).toHaveTextContent("Use default currency");
    }
  });
});

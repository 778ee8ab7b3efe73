import type { OrgSettings } from "../api/orgs";
import { orgSettings as orgSettingsReply } from "../../test/features";

const orgSettings = () => orgSettingsReply() as OrgSettings;
import {
  addCurrency,
  brandingFormFrom,
  brandingPatch,
  canSaveCurrencies,
  currenciesBody,
  currenciesSavedMessage,
  currencyDraftFrom,
  defaultRatePatch,
  logoFileProblem,
  removeCurrency,
  settingsSections,
  settingsViewer,
  weekStartName,
} from "./orgSettings";

const allOn = () => true;
const offExcept = (...on: string[]) => (key: string) => on.includes(key);

describe("settings sections", () => {
  test.each([
    ["admin", allOn, ["Organisation", "Commercial defaults", "Time structure", "Data and integrations", "Currencies", "Proposal branding", "Daily progress companion", "Organisation daily targets"]],
    ["manager", allOn, ["Organisation", "Time structure", "Data and integrations"]],
    ["member", allOn, ["Organisation"]],
    ["admin", offExcept(), ["Organisation", "Commercial defaults", "Time structure"]],
    ["manager", offExcept("finance"), ["Organisation", "Time structure", "Data and integrations"]],
    ["admin", offExcept("hours_targets", "time_import"), ["Organisation", "Commercial defaults", "Time structure", "Data and integrations", "Organisation daily targets"]],
  ] as const)("%s with switches %#", (role, enabled, labels) => {
    expect(settingsSections(settingsViewer(role), enabled).map((s) => s.label)).toEqual(labels);
  });

  test.each([
    [1, "Monday"],
    [7, "Sunday"],
    [0, "0"],
    [8, "8"],
  ])("week start %s reads %s", (day, name) => {
    expect(weekStartName(day)).toBe(name);
  });
});

describe("commercial default", () => {
  test.each([
    ["150.5", { patch: { default_hourly_rate_minor: 15050 } }],
    ["", { patch: { default_hourly_rate_minor: null } }],
    ["0", { patch: { default_hourly_rate_minor: 0 } }],
    ["-1", { error: "Enter a non-negative hourly rate." }],
    ["lots", { error: "Enter a non-negative hourly rate." }],
  ])("%j", (text, expected) => {
    expect(defaultRatePatch(text)).toEqual(expected);
  });
});

describe("currencies", () => {
  test("the list starts normalised, with the default kept only when listed", () => {
    expect(currencyDraftFrom({ activeCurrencies: ["usd", " aud", "AUD", "x"], defaultCurrency: "USD" })).toEqual({ codes: ["AUD", "USD"], defaultCode: "USD" });
    expect(currencyDraftFrom({ activeCurrencies: ["NZD", "EUR"], defaultCurrency: "AUD" })).toEqual({ codes: ["EUR", "NZD"], defaultCode: "EUR" });
    expect(currencyDraftFrom({ activeCurrencies: [], defaultCurrency: "AUD" })).toEqual({ codes: [], defaultCode: undefined });
  });

  test("adding: blank and present codes change nothing, the first added becomes the default", () => {
    const empty = { codes: [], defaultCode: undefined };
    expect(addCurrency(empty, "")).toBe(empty);
    const one = addCurrency(empty, "USD");
    expect(one).toEqual({ codes: ["USD"], defaultCode: "USD" });
    expect(addCurrency(one, "USD")).toBe(one);
    expect(addCurrency(one, "AUD")).toEqual({ codes: ["AUD", "USD"], defaultCode: "USD" });
  });

  test("removing the default moves it to the first remaining code; removing all clears it", () => {
    const draft = { codes: ["AUD", "NZD", "USD"], defaultCode: "NZD" };
    const noNzd = removeCurrency(draft, "NZD");
    expect(noNzd).toEqual({ codes: ["AUD", "USD"], defaultCode: "AUD" });
    expect(removeCurrency(noNzd, "USD")).toEqual({ codes: ["AUD"], defaultCode: "AUD" });
    const none = removeCurrency(removeCurrency(noNzd, "USD"), "AUD");
    expect(none).toEqual({ codes: [], defaultCode: undefined });
    expect(canSaveCurrencies(none)).toBe(true);
    expect(currenciesBody(none)).toEqual({ currencies: [], defaultCurrency: null });
    expect(currenciesSavedMessage(none)).toBe("Currency options cleared. Currency will not be shown in organisation fields.");
    expect(currenciesSavedMessage(noNzd)).toBe("Currency options saved.");
    expect(currenciesBody(noNzd)).toEqual({ currencies: ["AUD", "USD"], defaultCurrency: "AUD" });
  });

  test("a list without a chosen default cannot be saved", () => {
    expect(canSaveCurrencies({ codes: ["AUD"], defaultCode: undefined })).toBe(false);
    expect(canSaveCurrencies({ codes: ["AUD"], defaultCode: "USD" })).toBe(false);
  });
});

describe("proposal branding", () => {
  test.each([
    [{ type: "image/png", size: 500_000 }, undefined],
    [{ type: "image/jpeg", size: 1 }, undefined],
    [{ type: "image/webp", size: 10 }, undefined],
    [{ type: "image/png", size: 500_001 }, "The logo must be 500 KB or smaller."],
    [{ type: "image/png", size: 600 * 1024 }, "The logo must be 500 KB or smaller."],
    [{ type: "image/gif", size: 10 }, "Choose a PNG, JPEG, or WebP logo."],
    [{ type: "image/svg+xml", size: 10 }, "Choose a PNG, JPEG, or WebP logo."],
    [{ type: "", size: 10 }, "Choose a PNG, JPEG, or WebP logo."],
  ])("logo %j", (file, problem) => {
    expect(logoFileProblem(file)).toBe(problem);
  });

  test("the body trims texts to null, keeps the label as typed and upper-cases the colour", () => {
    const form = { ...brandingFormFrom(orgSettings()), businessName: "  ", label: " Quote ", accentColor: "#a1b2c3", website: " https://lane.co ", address: "1 Main St\nPerth" };
    expect(brandingPatch(form)).toEqual({
      proposal_business_name: null,
      proposal_address: "1 Main St\nPerth",
      proposal_email: null,
      proposal_phone: null,
      proposal_website: "https://lane.co",
      proposal_footer: null,
      proposal_default_terms: null,
      proposal_logo_data_url: null,
      proposal_label: " Quote ",
      proposal_accent_color: "#A1B2C3",
    });
  });
});

import { describe, expect, it } from "vitest";
import { checkPricingSave, nextEffectiveFrom, pricingFormOf, pricingSummary, withModel, type PricingForm, type ProjectPricing } from "./pricing";
import type { ScopePricing } from "./pricingApi";
import { moneyText } from "../projects/moneyText";

// Amounts as the shared money formatting writes them in this locale.
const aud = (minor: number) => moneyText(minor, "AUD");

const scope = (overrides: Partial<ScopePricing> = {}): ScopePricing => ({
  scopeId: "s1",
  phaseId: "ph1",
  inherits: false,
  pricingModel: "fixed_fee",
  billBy: "none",
  invoiceBy: "completion",
  fixedFeeMinor: 250000,
  hourlyRateMinor: null,
  currency: "AUD",
  effectiveFrom: "2026-12-01T00:00:00.000Z",
  ...overrides,
});

const project: ProjectPricing = { type: "tm", billBy: "project", feeMinor: 900000, hourlyRateMinor: 15000, currency: "AUD" };

describe("pricingSummary", () => {
  it.each<[string, ScopePricing | undefined, Partial<ProjectPricing>, string, string | undefined]>([
    ["no scope yet", undefined, {}, "Setting up…", undefined],
    ["a fixed fee", scope(), {}, "Fixed fee", aud(250000)],
    ["a fixed fee without an amount", scope({ fixedFeeMinor: null }), {}, "Fixed fee", "Fee not set"],
    ["a fixed fee by milestones", scope({ invoiceBy: "milestones" }), {}, "Fixed fee", `${aud(250000)} · Milestone schedule`],
    [
      "an inherited fixed fee shows the project's fee and schedule",
      scope({ inherits: true, invoiceBy: "milestones", fixedFeeMinor: 1 }),
      { type: "fixed" },
      "Project default · Fixed fee",
      `${aud(900000)} · Uses project milestone schedule`,
    ],
    ["time at the phase rate", scope({ pricingModel: "time_and_materials", billBy: "project", hourlyRateMinor: 12000 }), {}, "Time & materials", `${aud(12000)}/hour`],
    ["time at a phase rate not set", scope({ pricingModel: "time_and_materials", billBy: "project", hourlyRateMinor: null }), {}, "Time & materials", "Phase rate"],
    ["time at activity rates", scope({ pricingModel: "time_and_materials", billBy: "tasks" }), {}, "Time & materials", "Activity rates"],
    ["time at person rates", scope({ pricingModel: "time_and_materials", billBy: "people" }), {}, "Time & materials", "Person rates"],
    [
      "inherited time with no model of its own takes the project's",
      scope({ inherits: true, pricingModel: null, billBy: null, hourlyRateMinor: null }),
      {},
      "Project default · Time & materials",
      `${aud(15000)}/hour`,
    ],
    ["non-billable", scope({ pricingModel: "non_billable" }), {}, "Non-billable", "No customer charge"],
    ["none reads as non-billable", scope({ pricingModel: "none" }), {}, "Non-billable", "No customer charge"],
    ["anything else", scope({ pricingModel: "unconfigured" }), {}, "Not configured", undefined],
    ["a currency the platform rejects", scope({ currency: "XQZ1" }), {}, "Fixed fee", "XQZ1 2500.00"],
  ])("%s", (_case, given, projectChange, title, detail) => {
    expect(pricingSummary(given, { ...project, ...projectChange })).toEqual(detail === undefined ? { title } : { title, detail });
  });
});

describe("pricingFormOf", () => {
  it.each<[string, ScopePricing | undefined, Partial<PricingForm>]>([
    ["a missing scope opens on the project default", undefined, { model: "inherit" }],
    ["an inheriting scope opens on the project default", scope({ inherits: true }), { model: "inherit" }],
    ["a fixed fee keeps its fee and invoicing", scope({ invoiceBy: "upfront" }), { model: "fixed_fee", fee: "2500.00", invoiceBy: "upfront" }],
    ["a fixed fee invoiced by actuals opens on completion", scope({ invoiceBy: "actuals" }), { model: "fixed_fee", invoiceBy: "completion" }],
    ["person rates are kept", scope({ pricingModel: "time_and_materials", billBy: "people" }), { model: "time_and_materials", rateSource: "people", invoiceBy: "actuals" }],
    ["any other rate source reads as the phase rate", scope({ pricingModel: "time_and_materials", billBy: "none", hourlyRateMinor: 9050 }), { rateSource: "project", rate: "90.50" }],
    ["none reads as non-billable", scope({ pricingModel: "none" }), { model: "non_billable" }],
  ])("%s", (_case, given, expected) => {
    expect(pricingFormOf(given)).toMatchObject(expected);
  });

  it("a new model brings its invoicing", () => {
    const form = pricingFormOf(scope());
    expect(withModel(form, "time_and_materials").invoiceBy).toBe("actuals");
    expect(withModel(form, "fixed_fee").invoiceBy).toBe("completion");
    expect(withModel(form, "non_billable").invoiceBy).toBe("none");
  });
});

describe("checkPricingSave", () => {
  const at = "2026-12-17T02:00:00.000Z";
  const form = (overrides: Partial<PricingForm>): PricingForm => ({ model: "inherit", fee: "", rateSource: "project", rate: "", invoiceBy: "none", ...overrides });
  const base = { scopeId: "s1", effectiveFrom: at, currency: null, setupState: "active", fixedFeeMinor: null, hourlyRateMinor: null };

  it.each<[string, Partial<PricingForm>, Record<string, unknown>]>([
    ["inherit", { model: "inherit" }, { pricingModel: "inherit", billBy: "inherit", invoiceBy: "inherit" }],
    ["a fixed fee invoiced by actual time goes as completion", { model: "fixed_fee", fee: "1,200.5", invoiceBy: "actuals" }, { pricingModel: "fixed_fee", billBy: "none", invoiceBy: "completion", fixedFeeMinor: 120050 }],
    ["a fixed fee with no invoicing goes as completion", { model: "fixed_fee", fee: "0", invoiceBy: "none" }, { pricingModel: "fixed_fee", billBy: "none", invoiceBy: "completion", fixedFeeMinor: 0 }],
    ["a fixed fee by milestones", { model: "fixed_fee", fee: "10", invoiceBy: "milestones" }, { pricingModel: "fixed_fee", billBy: "none", invoiceBy: "milestones", fixedFeeMinor: 1000 }],
    ["time at the phase rate carries the rate", { model: "time_and_materials", rate: "135", invoiceBy: "none" }, { pricingModel: "time_and_materials", billBy: "project", invoiceBy: "actuals", hourlyRateMinor: 13500 }],
    ["time at activity rates carries no rate", { model: "time_and_materials", rateSource: "tasks", rate: "135", invoiceBy: "actuals" }, { pricingModel: "time_and_materials", billBy: "tasks", invoiceBy: "actuals" }],
    ["non-billable", { model: "non_billable", fee: "5" }, { pricingModel: "non_billable", billBy: "none", invoiceBy: "none" }],
  ])("%s", (_case, given, expected) => {
    expect(checkPricingSave({ scope: scope(), clientId: "c1", form: form(given), effectiveFrom: at })).toEqual({ ok: true, body: { ...base, ...expected } });
  });

  it.each<[string, ScopePricing | undefined, string | null, Partial<PricingForm>, string]>([
    ["no scope loaded comes first", undefined, null, { model: "fixed_fee" }, "Commercial setup is still loading for this phase. Try again."],
    ["no client", scope(), null, { model: "fixed_fee" }, "Assign a client before configuring commercial terms."],
    ["a blank fee", scope(), "c1", { model: "fixed_fee", fee: " " }, "Enter the fixed fee for this phase."],
    ["a negative fee", scope(), "c1", { model: "fixed_fee", fee: "-5" }, "Enter the fixed fee for this phase."],
    ["a blank phase rate", scope(), "c1", { model: "time_and_materials", rate: "" }, "Enter the hourly rate for this phase."],
    ["an unreadable phase rate", scope(), "c1", { model: "time_and_materials", rate: "12x" }, "Enter the hourly rate for this phase."],
  ])("refuses %s", (_case, given, clientId, formChange, message) => {
    expect(checkPricingSave({ scope: given, clientId, form: form(formChange), effectiveFrom: at })).toEqual({ ok: false, message });
  });
});

describe("nextEffectiveFrom", () => {
  const now = Date.parse("2026-12-17T02:00:00.000Z");
  it.each<[string, (string | null | undefined)[], string]>([
    ["now, when the scope's terms are older", ["2026-12-01T00:00:00.000Z"], "2026-12-17T02:00:00.000Z"],
    ["now, without terms", [null, undefined], "2026-12-17T02:00:00.000Z"],
    ["a millisecond after terms at this very instant", ["2026-12-17T02:00:00.000Z"], "2026-12-17T02:00:00.001Z"],
    ["a millisecond after terms ahead of this clock", ["2026-12-17T02:00:03.250Z"], "2026-12-17T02:00:03.251Z"],
    ["the latest of several instants", ["2026-12-17T02:00:00.004Z", "2026-12-17T02:00:00.009Z"], "2026-12-17T02:00:00.010Z"],
    ["an unreadable instant is ignored", ["soon"], "2026-12-17T02:00:00.000Z"],
  ])("%s", (_case, previous, expected) => {
    expect(nextEffectiveFrom(now, ...previous)).toBe(expected);
  });

  it("two saves within one millisecond still get increasing instants", () => {
    const first = nextEffectiveFrom(now, "2026-12-01T00:00:00.000Z");
    const second = nextEffectiveFrom(now, "2026-12-01T00:00:00.000Z", first);
    const third = nextEffectiveFrom(now, second);
    expect(Date.parse(second)).toBeGreaterThan(Date.parse(first));
    expect(Date.parse(third)).toBeGreaterThan(Date.parse(second));
  });
});

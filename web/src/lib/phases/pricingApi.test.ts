import { expect, it } from "vitest";
import { readScopePricing } from "./pricingApi";

it.each<[string, Parameters<typeof readScopePricing>[0], Partial<ReturnType<typeof readScopePricing>>]>([
  [
    "terms nested under effectiveTerms, inheriting",
    {
      id: "s1",
      phaseId: "ph1",
      inheritsTerms: true,
      effectiveTerms: { effectiveFrom: "2026-12-01T00:00:00.000Z", pricingModel: "fixed_fee", billBy: "none", invoiceBy: "completion", fixedFeeMinor: 5000, currency: "AUD" },
    },
    { inherits: true, pricingModel: "fixed_fee", fixedFeeMinor: 5000, effectiveFrom: "2026-12-01T00:00:00.000Z", currency: "AUD" },
  ],
  [
    "flat project-dashboard fields",
    { id: "s2", phaseId: "ph2", pricingInheritance: "own", pricingModel: "time_and_materials", billBy: "tasks", invoiceBy: "actuals", hourlyRateMinor: 100, effectiveFrom: "2026-12-02T00:00:00.000Z" },
    { inherits: false, pricingModel: "time_and_materials", billBy: "tasks", hourlyRateMinor: 100, fixedFeeMinor: null },
  ],
  ["a flat inherit model", { id: "s3", phaseId: "ph3", pricingModel: "inherit", billBy: "inherit" }, { inherits: true, pricingModel: null }],
  ["an older aggregate's tm", { id: "s4", phaseId: null, pricingType: "tm" }, { pricingModel: "time_and_materials", phaseId: null, effectiveFrom: null }],
])("reads %s", (_case, raw, expected) => {
  expect(readScopePricing(raw)).toMatchObject(expected);
});

import { costRateAmountText, costRateDateLabel, isRemovable, scheduleCostRateBody, sortCostRates, utcToday } from "./costRates";

describe("cost-rate timeline", () => {
  test("rows run by date, and only those after today may be removed", () => {
    const rows = sortCostRates([
      { id: "c", effectiveFrom: "2026-12-17", costRateMinor: 9000 },
      { id: "a", effectiveFrom: "1900-01-01", costRateMinor: 8000 },
      { id: "b", effectiveFrom: "2026-12-16", costRateMinor: 8500 },
    ]);
    expect(rows.map((r) => [r.id, isRemovable(r, "2026-12-16")])).toEqual([
      ["a", false],
      ["b", false],
      ["c", true],
    ]);
  });

  test("today is the UTC calendar date", () => {
    expect(utcToday(new Date("2026-12-16T23:30:00-05:00"))).toBe("2026-12-17");
  });

  test("the first rate is the original one; others read as their day", () => {
    expect(costRateDateLabel("1900-01-01")).toBe("Original rate");
    expect(costRateDateLabel("2026-03-02")).toMatch(/Mon.*2.*Mar/);
    expect(costRateAmountText(15050, undefined)).toBe("150.50");
    expect(costRateAmountText(15050, "AUD")).toMatch(/150\.50/);
  });

  test.each([
    ["2026-12-17", "95.5", { body: { effective_from: "2026-12-17", cost_rate_minor: 9550 } }],
    ["2026-12-16", "95", { error: "Effective date must be after today" }],
    ["2026-12-01", "95", { error: "Effective date must be after today" }],
    ["", "95", { error: "Effective date must be after today" }],
    ["2026-12-17", " ", { error: "Cost rate is required" }],
    ["2026-12-17", "-2", { error: "Enter a non-negative cost rate." }],
  ])("scheduling from %j at %j", (date, rate, expected) => {
    expect(scheduleCostRateBody(date, rate, "2026-12-16")).toEqual(expected);
  });
});

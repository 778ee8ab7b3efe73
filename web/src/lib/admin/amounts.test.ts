import { rateFieldText, readRateMinor, readWeeklyCapacitySeconds, scaleDecimal } from "./amounts";
import { weekdayTargetsFromCapacity } from "./dailyDefaults";

describe("typed amounts", () => {
  test.each([
    ["150.5", 100, 15050],
    ["150.50", 100, 15050],
    // 1.005 × 100 is 100.49999… in binary floating point.
    ["1.005", 100, 101],
    ["0.285", 100, 29],
    ["80", 100, 8000],
    [".5", 100, 50],
    ["7.", 100, 700],
    [" 12.34 ", 100, 1234],
    ["37.5", 3600, 135000],
    ["0.0001", 3600, 0],
    ["0", 100, 0],
  ])("%s × %i is %i", (text, factor, expected) => {
    expect(scaleDecimal(text, factor)).toBe(expected);
  });

  test.each(["", "-1", "1e3", "12,5", "abc", "1.2.3", ".", "Infinity", "NaN", "99999999999999999999"])("%j is not an amount", (text) => {
    expect(scaleDecimal(text, 100)).toBeUndefined();
  });

  test("rates: blank is null, bad text is refused, and the field shows two decimals", () => {
    expect(readRateMinor("  ")).toEqual({ value: null });
    expect(readRateMinor("-3")).toEqual({ invalid: true });
    expect(readRateMinor("150.5")).toEqual({ value: 15050 });
    expect([rateFieldText(15050), rateFieldText(8000), rateFieldText(5), rateFieldText(null)]).toEqual(["150.50", "80.00", "0.05", ""]);
  });

  test.each([
    ["37.5", 135000],
    ["1", 3600],
    ["168", 604800],
    ["0.5", undefined],
    ["168.01", undefined],
    ["", undefined],
    ["forty", undefined],
  ])("weekly capacity %j is %s seconds", (text, expected) => {
    expect(readWeeklyCapacitySeconds(text)).toBe(expected);
  });

  test.each([
    // 37.5 h: 7.5 h a weekday, billable 6 h.
    [135000, 27000, 21600],
    // 40 h: 8 h, billable 6.4 h.
    [144000, 28800, 23040],
    // Rounded down twice: 100001 ÷ 5 = 20000.2 → 20000; × 0.8 = 16000.
    [100001, 20000, 16000],
    // 7 s a week: 1 s a day, billable 0.8 s → 0.
    [7, 1, 0],
  ])("a weekly capacity of %i seconds gives %i a weekday, billable %i, and nothing at the weekend", (weekly, total, billable) => {
    const targets = weekdayTargetsFromCapacity(weekly);
    expect([targets.monTotalSeconds, targets.friTotalSeconds, targets.monBillableSeconds, targets.thuBillableSeconds]).toEqual([total, total, billable, billable]);
    expect([targets.satTotalSeconds, targets.sunTotalSeconds, targets.satBillableSeconds, targets.sunBillableSeconds]).toEqual([0, 0, 0, 0]);
  });
});

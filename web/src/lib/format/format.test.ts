import { formatDuration, parseDuration } from "./duration";
import { addDaysIso, formatDate, formatDateTime, toIsoDate, weekStartOf } from "./dates";
import { formatMoney, formatPlainAmount, labelWithCurrency } from "./money";
import { availableCurrencies, normalizeCurrencies } from "./currencies";

describe("durations", () => {
  it.each([
    ["1:30", 5400],
    ["1.5", 5400],
    [":45", 2700],
    ["1:5", 3900],
    [".25", 900],
    ["5", 18000],
    [" 2:00 ", 7200],
    ["0.01", 60],
    ["1.", 3600],
    ["1:60", undefined],
    ["1h", undefined],
    ["-1", undefined],
    ["1,5", undefined],
    ["", undefined],
    ["1 30", undefined],
    [":", undefined],
    ["1:123", undefined],
  ])("parseDuration(%j) = %s", (text, seconds) => {
    expect(parseDuration(text)).toBe(seconds);
  });

  it.each([
    [0, "0:00"],
    [59, "0:00"],
    [3599, "0:59"],
    [5400, "1:30"],
    [36000, "10:00"],
    [360000, "100:00"],
  ])("formatDuration(%i) = %s", (seconds, text) => {
    expect(formatDuration(seconds)).toBe(text);
  });
});

describe("dates", () => {
  it.each([
    ["Sunday, week from Monday", "2026-12-20", 1, "2026-12-14"],
    ["Monday, week from Monday", "2026-12-14", 1, "2026-12-14"],
    ["Sunday, week from Sunday", "2026-12-20", 7, "2026-12-20"],
    ["Saturday, week from Sunday", "2026-12-19", 7, "2026-12-13"],
    ["Wednesday, week from Wednesday", "2026-12-16", 3, "2026-12-16"],
    ["across a year end", "2027-01-01", 1, "2026-12-28"],
  ])("weekStartOf: %s", (_, date, start, expected) => {
    expect(weekStartOf(date, start)).toBe(expected);
  });

  it("defaults the week start to Monday and adds days in UTC", () => {
    expect(weekStartOf("2026-12-20")).toBe("2026-12-14");
    expect(addDaysIso("2026-12-31", 1)).toBe("2027-01-01");
    expect(addDaysIso("2024-03-01", -1)).toBe("2024-02-29");
    expect(toIsoDate(new Date("2026-12-16T23:30:00Z"))).toBe("2026-12-16");
  });

  it.each([
    ["a late-evening UTC instant keeps its date", "2026-12-16T23:59:59Z", "16 Dec 2026"],
    ["an instant with an offset keeps its written date", "2026-12-16T00:30:00+14:00", "16 Dec 2026"],
    ["a plain date", "2026-01-05", "5 Jan 2026"],
    ["nothing", undefined, "—"],
    ["an empty text", "", "—"],
    ["an unreadable text", "next tuesday", "—"],
  ])("formatDate: %s", (_, value, expected) => {
    expect(formatDate(value)).toBe(expected);
  });

  it("formatDate shows a date object's local day and honours the fallback", () => {
    expect(formatDate(new Date(2026, 11, 16, 23, 59))).toBe("16 Dec 2026");
    expect(formatDate(null, "n/a")).toBe("n/a");
    expect(formatDateTime("garbage")).toBe("—");
    expect(formatDateTime("2026-12-16T09:05:00Z")).toMatch(/2026/);
  });
});

describe("money", () => {
  it.each([
    [12345, "AUD", "en-AU", "$123.45"],
    [-0, "USD", "en-US", "$0.00"],
    [-250, "USD", "en-US", "-$2.50"],
  ])("formatMoney(%i, %s, %s) = %s", (minor, currency, locale, expected) => {
    expect(formatMoney(minor, currency, locale)).toBe(expected);
  });

  it.each([
    ["AUD", "Rate (AUD)"],
    [" nzd ", "Rate (NZD)"],
    ["", "Rate"],
    [null, "Rate"],
    [undefined, "Rate"],
  ])("a money label with the currency %j reads %j", (currency, expected) => {
    expect(labelWithCurrency("Rate", currency)).toBe(expected);
  });

  it("shows plain two-decimal amounts", () => {
    expect(formatPlainAmount(12345)).toBe("123.45");
    expect(formatPlainAmount(-0)).toBe("0.00");
  });

  it("normalises currency lists and always offers the common nine", () => {
    expect(normalizeCurrencies([" usd", "AUD", "aud", "EURO", 7, "nz"])).toEqual(["AUD", "USD"]);
    const all = availableCurrencies();
    expect(all).toEqual(expect.arrayContaining(["AUD", "USD", "NZD", "GBP", "EUR", "CAD", "SGD", "JPY", "ZAR"]));
    expect([...all].sort()).toEqual(all);
    expect(new Set(all).size).toBe(all.length);
  });
});

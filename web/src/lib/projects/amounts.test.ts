import { hoursToSeconds, minorAsAmountText, moneyToMinor, secondsAsHoursText } from "./amounts";

test.each([
  ["12.5", 45000],
  ["0.1", 360],
  [".25", 900],
  ["40", 144000],
  ["1,000", 3_600_000],
  ["0.0001", 0],
  ["0.00014", 1],
  ["", null],
  ["  ", null],
  ["-1", undefined],
  ["1e3", undefined],
  ["12,5", undefined],
  [".", undefined],
  ["abc", undefined],
])("hours %j are %j seconds", (text, seconds) => {
  expect(hoursToSeconds(text)).toBe(seconds);
});

test.each([
  ["1,234.56", 123456],
  ["1234.56", 123456],
  ["0.29", 29],
  ["1.005", 101],
  ["1.0049", 100],
  ["150", 15000],
  ["12,34.5", undefined],
  ["1.2.3", undefined],
  ["", null],
])("money %j is %j minor units", (text, minor) => {
  expect(moneyToMinor(text)).toBe(minor);
});

test.each([
  [144000, "40"],
  [45000, "12.5"],
  [null, ""],
])("%j seconds read %j hours in an edit field", (seconds, text) => {
  expect(secondsAsHoursText(seconds)).toBe(text);
});

test.each([
  [123456, "1234.56"],
  [5, "0.05"],
  [-150, "-1.50"],
  [null, ""],
])("%j minor units read %j in an edit field", (minor, text) => {
  expect(minorAsAmountText(minor)).toBe(text);
});

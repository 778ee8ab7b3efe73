import { readHours, readMoney, readPercent, readScaledDecimal } from "./amounts";

test.each([
  // typed text, hours → seconds
  ["12.5", { state: "valid", value: 45000 }],
  ["0.1", { state: "valid", value: 360 }],
  ["40", { state: "valid", value: 144000 }],
  [".25", { state: "valid", value: 900 }],
  ["7.", { state: "valid", value: 25200 }],
  ["0.0001", { state: "valid", value: 0 }],
  ["0.00014", { state: "valid", value: 1 }],
  ["  3 ", { state: "valid", value: 10800 }],
  ["", { state: "empty" }],
  ["   ", { state: "empty" }],
  [".", { state: "invalid" }],
  ["-1", { state: "invalid" }],
  ["1e3", { state: "invalid" }],
  ["abc", { state: "invalid" }],
  ["1.2.3", { state: "invalid" }],
])("hours %j read as %j", (text, expected) => {
  expect(readHours(text)).toEqual(expected);
});

test.each([
  ["1,234.56", 123456],
  ["1234.56", 123456],
  ["0.29", 29],
  ["1.005", 101],
  ["1.004", 100],
  ["150", 15000],
  ["1,000,000", 100000000],
  ["0.1", 10],
  ["4.35", 435],
])("money %j is %d minor units, with no binary rounding error", (text, minor) => {
  expect(readMoney(text)).toEqual({ state: "valid", value: minor });
});

test.each(["1,23", "12,34.5", ",5", "$5", "1 000"])("money %j is not a typed amount", (text) => {
  expect(readMoney(text)).toEqual({ state: "invalid" });
});

test("amounts too large to count exactly are refused rather than rounded", () => {
  expect(readScaledDecimal("9007199254740993", 1)).toEqual({ state: "invalid" });
  expect(readScaledDecimal("9007199254740991", 1)).toEqual({ state: "valid", value: 9007199254740991 });
});

test.each([
  ["80", 80],
  ["12.5", 12.5],
  ["0", 0],
])("percent %j is %d", (text, value) => {
  expect(readPercent(text)).toEqual({ state: "valid", value });
});

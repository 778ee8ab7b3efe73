import { capacitySeconds, currencyChoice, importSummary, timezoneSuggestions } from "./onboardingDefaults";

test("zone suggestions: UTC, the browser's zone and the platform's, once each and sorted; a short list without the platform's", () => {
  expect(timezoneSuggestions("Europe/Paris", ["Europe/Paris", "Africa/Abidjan"])).toEqual(["Africa/Abidjan", "Europe/Paris", "UTC"]);
  expect(timezoneSuggestions("Asia/Tokyo", undefined)).toEqual([
    "America/New_York",
    "Asia/Tokyo",
    "Australia/Adelaide",
    "Australia/Sydney",
    "Europe/London",
    "Pacific/Auckland",
    "UTC",
  ]);
});

test.each<[string, boolean, unknown[], string | undefined, string | undefined, string[], string | undefined]>([
  ["switched off", false, ["AUD"], "AUD", undefined, [], undefined],
  ["no active currencies", true, [], "AUD", undefined, [], undefined],
  ["the default when it is active", true, ["usd", " AUD "], "AUD", undefined, ["AUD", "USD"], "AUD"],
  ["a chosen code that is active", true, ["AUD", "USD"], "AUD", "usd", ["AUD", "USD"], "USD"],
  ["a chosen code no longer active falls back to the default", true, ["AUD", "NZD"], "NZD", "USD", ["AUD", "NZD"], "NZD"],
  ["neither active: the first", true, ["NZD", "GBP", "b4d"], "USD", "EUR", ["GBP", "NZD"], "GBP"],
])("currency: %s", (_case, on, active, fallback, chosen, offered, selected) => {
  expect(currencyChoice(on, active, fallback, chosen)).toEqual({ offered, selected });
});

test.each<[string, number | undefined]>([
  ["37.5", 135000],
  ["1", 3600],
  ["168", 604800],
  ["0.5", undefined],
  ["168.5", undefined],
  ["", undefined],
  ["forty", undefined],
])("capacity %j hours is %s seconds", (hours, seconds) => {
  expect(capacitySeconds(hours)).toBe(seconds);
});

test.each([
  [{ projectsImported: 2, usersImported: 1, projectsExisting: 0, usersExisting: 0 }, "We added 3 records to Acme."],
  [{ projectsImported: 0, usersImported: 1, projectsExisting: 2, usersExisting: 1 }, "We added 1 record to Acme and found 3 already in place."],
])("import summary %#", (result, text) => {
  expect(importSummary(result, "Acme")).toBe(text);
});

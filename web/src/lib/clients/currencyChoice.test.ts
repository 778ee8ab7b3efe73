import { describe, expect, it } from "vitest";
import { offeredCurrencies, startingCurrency } from "./currencyChoice";

describe("client currency choice", () => {
  it.each([
    ["management off", { currencyManagementEnabled: false, activeCurrencies: ["AUD"], defaultCurrency: "AUD" }, []],
    ["nothing valid listed", { currencyManagementEnabled: true, activeCurrencies: [" ", "EURO", 5], defaultCurrency: "AUD" }, []],
    ["normalised list", { currencyManagementEnabled: true, activeCurrencies: [" usd", "AUD", "USD"], defaultCurrency: "AUD" }, ["AUD", "USD"]],
  ])("%s", (_name, setup, expected) => {
    expect(offeredCurrencies(setup)).toEqual(expected);
  });

  it.each([
    ["the client's own when offered", "usd", "AUD", "USD"],
    ["the default for a client currency outside the list", "JPY", "aud", "AUD"],
    ["the first listed when the default is not offered either", "JPY", "GBP", "AUD"],
    ["the default for a new client", undefined, "USD", "USD"],
  ])("starts at %s", (_name, wanted, orgDefault, expected) => {
    expect(startingCurrency(["AUD", "USD"], orgDefault, wanted)).toBe(expected);
  });
});

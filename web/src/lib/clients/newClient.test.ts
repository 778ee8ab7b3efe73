import type { CurrencySetup } from "./currencyChoice";
import { clientCurrencyChoice, newClientRequest } from "./newClient";

describe("the currency offered for a new client", () => {
  test.each<[string, CurrencySetup | undefined, ReturnType<typeof clientCurrencyChoice>]>([
    ["settings not loaded", undefined, undefined],
    ["management off", { currencyManagementEnabled: false, activeCurrencies: ["AUD", "USD"], defaultCurrency: "USD" }, undefined],
    ["nothing valid to offer", { currencyManagementEnabled: true, activeCurrencies: [" ", "dollars", 5], defaultCurrency: "USD" }, undefined],
    [
      "normalised list, starting at the default",
      { currencyManagementEnabled: true, activeCurrencies: [" usd", "AUD", "USD", "nzd ", "EURO", null], defaultCurrency: " nzd" },
      { codes: ["AUD", "NZD", "USD"], initial: "NZD" },
    ],
    [
      "a default not offered starts at the first",
      { currencyManagementEnabled: true, activeCurrencies: ["USD", "AUD"], defaultCurrency: "GBP" },
      { codes: ["AUD", "USD"], initial: "AUD" },
    ],
  ])("%s", (_, setup, expected) => {
    expect(clientCurrencyChoice(setup)).toEqual(expected);
  });
});

test.each([
  ["  Northwind Traders ", "", { name: "Northwind Traders" }],
  ["Northwind", " AUD ", { name: "Northwind", currency: "AUD" }],
  ["   ", "AUD", { error: "Client name required" }],
])("name %j with currency %j sends %j", (name, currency, expected) => {
  expect(newClientRequest(name, currency)).toEqual(expected);
});

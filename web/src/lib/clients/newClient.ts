// What the New client dialog offers and sends. The currency is asked only
// while the organisation manages currencies and has some to offer; left out,
// the Service gives the client the organisation's default.
import { offeredCurrencies, startingCurrency, type CurrencySetup } from "./currencyChoice";

export interface CurrencyChoice {
  codes: string[];
  /** The default currency when it is offered, else the first offered. */
  initial: string;
}

/** The currencies to choose from, or undefined when no choice is offered. */
export function clientCurrencyChoice(setup: CurrencySetup | undefined): CurrencyChoice | undefined {
  const codes = offeredCurrencies(setup);
  return codes.length === 0 ? undefined : { codes, initial: startingCurrency(codes, setup?.defaultCurrency) };
}

export const CLIENT_NAME_REQUIRED = "Client name required";

export interface NewClientRequest {
  name: string;
  currency?: string;
}

export function newClientRequest(name: string, currency: string): NewClientRequest | { error: string } {
  const trimmedName = name.trim();
  if (trimmedName === "") return { error: CLIENT_NAME_REQUIRED };
  const trimmedCurrency = currency.trim();
  return trimmedCurrency === "" ? { name: trimmedName } : { name: trimmedName, currency: trimmedCurrency };
}

// The currency choice of the client forms: offered only when the organisation
// manages currencies and lists at least one valid code.
import { normalizeCurrencies } from "../format/currencies";

export interface CurrencySetup {
  currencyManagementEnabled: boolean;
  activeCurrencies: readonly unknown[];
  defaultCurrency: string | null | undefined;
}

/** The codes to offer, or [] when no currency choice is shown. */
export function offeredCurrencies(setup: CurrencySetup | undefined): string[] {
  if (!setup?.currencyManagementEnabled) return [];
  return normalizeCurrencies(setup.activeCurrencies);
}

/** The wanted code when offered, else the default when offered, else the first offered. */
export function startingCurrency(offered: readonly string[], defaultCurrency: string | null | undefined, wanted?: string): string {
  const listed = (code: string | null | undefined) => {
    const upper = code?.trim().toUpperCase();
    return upper && offered.includes(upper) ? upper : undefined;
  };
  return listed(wanted) ?? listed(defaultCurrency) ?? offered[0] ?? "";
}

export const COMMON_CURRENCIES = ["AUD", "USD", "NZD", "GBP", "EUR", "CAD", "SGD", "JPY", "ZAR"] as const;

/** Trimmed, upper-case, three-letter codes only, de-duplicated and sorted. */
export function normalizeCurrencies(codes: readonly unknown[]): string[] {
  const valid = codes
    .filter((code): code is string => typeof code === "string")
    .map((code) => code.trim().toUpperCase())
    .filter((code) => /^[A-Z]{3}$/.test(code));
  return [...new Set(valid)].sort();
}

type IntlWithValues = typeof Intl & { supportedValuesOf?: (key: "currency") => string[] };

export function availableCurrencies(): string[] {
  let platform: string[];
  try {
    platform = (Intl as IntlWithValues).supportedValuesOf?.("currency") ?? [];
  } catch {
    platform = [];
  }
  return normalizeCurrencies([...COMMON_CURRENCIES, ...platform]);
}

// Money is integer minor units beside a currency code; amounts in different
// currencies are never added together.

function majorUnits(minor: number): number {
  const major = minor / 100;
  return Object.is(major, -0) ? 0 : major;
}

export function formatMoney(minor: number, currency: string, locale?: string): string {
  return new Intl.NumberFormat(locale, { style: "currency", currency }).format(majorUnits(minor));
}

/** The plain amount with exactly two decimals, no symbol. */
export function formatPlainAmount(minor: number): string {
  return majorUnits(minor).toFixed(2);
}

/** The amount in the currency's number style, without its symbol. */
export function formatAmountInCurrencyStyle(minor: number, currency: string, locale?: string): string {
  const digits = new Intl.NumberFormat(locale, { style: "currency", currency }).resolvedOptions();
  return new Intl.NumberFormat(locale, {
    minimumFractionDigits: digits.minimumFractionDigits,
    maximumFractionDigits: digits.maximumFractionDigits,
  }).format(majorUnits(minor));
}

/** A money field's label naming its currency ("Rate (AUD)"); the bare label while none is known, never "()". */
export function labelWithCurrency(label: string, currency: string | null | undefined): string {
  const code = currency?.trim().toUpperCase();
  return code ? `${label} (${code})` : label;
}

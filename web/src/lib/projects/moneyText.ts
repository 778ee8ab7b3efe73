import { formatMoney, formatPlainAmount } from "../format/money";

/** Money as text in its currency; a code the platform rejects reads "XYZ 12.00", no code the plain amount. */
export function moneyText(minor: number, currency: string | null | undefined): string {
  if (!currency) return formatPlainAmount(minor);
  try {
    return formatMoney(minor, currency.toUpperCase());
  } catch {
    return `${currency} ${formatPlainAmount(minor)}`;
  }
}

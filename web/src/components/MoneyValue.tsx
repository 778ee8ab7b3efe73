import { formatAmountInCurrencyStyle, formatMoney, formatPlainAmount } from "../lib/format/money";
import { normalizeCurrencies } from "../lib/format/currencies";
import { useOrgSettings } from "../lib/org/useOrgSettings";

interface Props {
  minor: number | null | undefined;
  currency?: string | null;
  fallback?: string;
}

/**
 * An amount as the organisation's currency setup asks: a plain number while
 * currencies are not managed, the symbol when only one is in use, and the
 * code beside the number when several are.
 */
export function MoneyValue({ minor, currency, fallback = "—" }: Props) {
  const { settings } = useOrgSettings();
  if (minor === null || minor === undefined) return <span className="money-value">{fallback}</span>;
  const plain = <span className="money-value">{formatPlainAmount(minor)}</span>;
  const active = settings ? normalizeCurrencies(settings.activeCurrencies) : [];
  if (!currency || !settings || !settings.currencyManagementEnabled || active.length === 0) return plain;
  const code = currency.toUpperCase();
  let text: string;
  try {
    text = active.length === 1 ? formatMoney(minor, code) : formatAmountInCurrencyStyle(minor, code);
  } catch {
    // A code the platform cannot format.
    return plain;
  }
  return (
    <span className="money-value">
      {text}
      {active.length > 1 && <span className="money-value__code">{code}</span>}
    </span>
  );
}

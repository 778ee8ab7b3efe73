import { useId } from "react";
import { normalizeCurrencies } from "../lib/format/currencies";
import { useOrgSettings } from "../lib/org/useOrgSettings";

interface Props {
  label: string;
  value: string;
  onChange: (code: string) => void;
  /** Its own list; else the organisation's active currencies. */
  currencies?: string[];
  /** Its own switch; else the organisation's. */
  currencyManagementEnabled?: boolean;
  /** Offer a blank first choice with this label. */
  blankLabel?: string;
  allowBlank?: boolean;
  disabled?: boolean;
}

export function CurrencySelect({ label, value, onChange, currencies, currencyManagementEnabled, blankLabel = "Use default currency", allowBlank = false, disabled }: Props) {
  const id = useId();
  const { settings } = useOrgSettings();
  const managed = currencyManagementEnabled ?? settings?.currencyManagementEnabled ?? false;
  const codes = normalizeCurrencies(currencies ?? settings?.activeCurrencies ?? []);
  if (!managed || codes.length === 0) return null;
  return (
    <div className="field">
      <label className="field__label" htmlFor={id}>
        {label}
      </label>
      <select id={id} className="field__control" value={value} disabled={disabled} onChange={(event) => onChange(event.target.value)}>
        {allowBlank && <option value="">{blankLabel}</option>}
        {codes.map((code) => (
          <option key={code} value={code}>
            {code}
          </option>
        ))}
      </select>
    </div>
  );
}

import { useId, type ReactNode } from "react";
import { Banner } from "../../../components/Banner";
import { rateLabel } from "../../../lib/admin/people";
import { ORG_ROLES, type OrgRole } from "../../../lib/types";
import { ROLE_LABELS } from "./roleLabels";

/**
 * The form both person dialogs share: their fields, then the error banner, then
 * Cancel and a submit button that shows `busyLabel` while the save runs.
 */
export function MemberDialogForm({ saving, error, submitLabel, busyLabel, onSubmit, onCancel, children }: { saving: boolean; error: string | undefined; submitLabel: string; busyLabel: string; onSubmit: () => void; onCancel: () => void; children: ReactNode }) {
  return (
    <form
      className="admin-form"
      noValidate
      onSubmit={(event) => {
        event.preventDefault();
        onSubmit();
      }}
    >
      {children}
      {error && <Banner variant="danger">{error}</Banner>}
      <div className="dialog__actions">
        <button type="button" className="button button--secondary" onClick={onCancel}>
          Cancel
        </button>
        <button type="submit" className="button button--primary" disabled={saving}>
          {saving ? busyLabel : submitLabel}
        </button>
      </div>
    </form>
  );
}

/** The Role picker over every organisation role, described by the hint beneath it. */
export function RoleField({ value, hint, disabled, onChange }: { value: OrgRole; hint: ReactNode; disabled?: boolean; onChange: (role: OrgRole) => void }) {
  const id = useId();
  const hintId = useId();
  return (
    <div className="field">
      <label className="field__label" htmlFor={id}>
        Role
      </label>
      <select id={id} className="field__control" value={value} disabled={disabled} aria-describedby={hintId} onChange={(e) => onChange(e.target.value as OrgRole)}>
        {ORG_ROLES.map((role) => (
          <option key={role} value={role}>
            {ROLE_LABELS[role]}
          </option>
        ))}
      </select>
      <span className="field__hint" id={hintId}>
        {hint}
      </span>
    </div>
  );
}

/** The bill-rate and cost-rate inputs side by side, labelled with the currency when there is one. */
export function RateFields({ currency, billRate, costRate, placeholder, onChange }: { currency: string | undefined; billRate: string; costRate: string; placeholder?: string; onChange: (change: { billRate?: string; costRate?: string }) => void }) {
  const billId = useId();
  const costId = useId();
  return (
    <div className="admin-form__row">
      <div className="field">
        <label className="field__label" htmlFor={billId}>
          {rateLabel("Bill rate", currency)}
        </label>
        <input id={billId} type="number" min={0} step={0.01} inputMode="decimal" className="field__control" placeholder={placeholder} value={billRate} onChange={(e) => onChange({ billRate: e.target.value })} />
      </div>
      <div className="field">
        <label className="field__label" htmlFor={costId}>
          {rateLabel("Cost rate", currency)}
        </label>
        <input id={costId} type="number" min={0} step={0.01} inputMode="decimal" className="field__control" placeholder={placeholder} value={costRate} onChange={(e) => onChange({ costRate: e.target.value })} />
      </div>
    </div>
  );
}

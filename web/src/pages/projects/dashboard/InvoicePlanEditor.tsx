import { useEffect, useRef, useState } from "react";
import { Banner } from "../../../components/Banner";
import { saveInvoicePlan, type InvoiceBy, type InvoicePlan } from "../../../lib/invoicePlans/invoicePlansApi";
import {
  INVOICE_BY_LABELS,
  checkPlanSave,
  eligibilityLabel,
  emptyRow,
  initialRows,
  isInvoiceBy,
  moveRow,
  reconcile,
  wholeFeeRow,
  type MilestoneRow,
} from "../../../lib/invoicePlans/planRules";
import { labelWithCurrency } from "../../../lib/format/money";
import { failureText } from "../../../lib/projects/failureText";
import { moneyText } from "../../../lib/projects/moneyText";
import { SelectField, TextField } from "./FormField";

interface Props {
  plan: InvoicePlan;
  clientId: string | null | undefined;
  onSaved: () => void;
  onCancel: () => void;
}

/** How one fixed fee is invoiced: upfront, on completion or by a milestone schedule adding up to the fee. */
export function InvoicePlanEditor({ plan, clientId, onSaved, onCancel }: Props) {
  const [invoiceBy, setInvoiceBy] = useState<InvoiceBy>(isInvoiceBy(plan.invoiceBy) ? plan.invoiceBy : "completion");
  const [rows, setRows] = useState<MilestoneRow[]>(() => initialRows(plan));
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | undefined>();
  const heading = useRef<HTMLHeadingElement>(null);
  const fee = plan.fixedFeeMinor ?? 0;
  const sums = reconcile(fee, rows);

  useEffect(() => heading.current?.focus(), []);

  const chooseInvoiceBy = (value: string) => {
    if (!isInvoiceBy(value)) return;
    setInvoiceBy(value);
    if (value === "milestones" && rows.length === 0) setRows([wholeFeeRow(plan)]);
  };
  const updateRow = (key: string, change: Partial<MilestoneRow>) => setRows((current) => current.map((row) => (row.key === key ? { ...row, ...change } : row)));

  const save = async () => {
    const check = checkPlanSave(plan, clientId, invoiceBy, rows);
    if (!check.ok) {
      setError(check.error);
      return;
    }
    setSaving(true);
    setError(undefined);
    try {
      await saveInvoicePlan(check.clientId, plan.scopeId, check.body);
      onSaved();
    } catch (failure) {
      setError(failureText(failure, "Failed to save invoice plan"));
      setSaving(false);
    }
  };

  return (
    <div className="invoice-plan__editor" role="group" aria-labelledby={`invoice-schedule-${plan.scopeId}`}>
      <h4 className="invoice-plan__name" id={`invoice-schedule-${plan.scopeId}`} ref={heading} tabIndex={-1}>
        Invoice schedule
      </h4>
      {error && <Banner variant="danger">{error}</Banner>}
      <SelectField
        label="Invoice by"
        value={invoiceBy}
        options={(Object.keys(INVOICE_BY_LABELS) as InvoiceBy[]).map((value) => ({ value, label: INVOICE_BY_LABELS[value] }))}
        onChange={chooseInvoiceBy}
      />
      {invoiceBy === "milestones" && (
        <>
          <ol className="invoice-plan__milestones">
            {rows.map((row, index) => {
              const name = row.label.trim() || `milestone ${index + 1}`;
              // Every row has the same three fields: each names its row, so a
              // screen reader's list of fields tells them apart.
              const milestone = `Milestone ${index + 1}`;
              return (
                <li key={row.key} className="invoice-plan__row" aria-label={milestone}>
                  <TextField label={`${milestone} name`} value={row.label} onChange={(label) => updateRow(row.key, { label })} />
                  <TextField
                    label={labelWithCurrency(`${milestone} amount`, plan.currency)}
                    inputMode="decimal"
                    value={row.amount}
                    onChange={(amount) => updateRow(row.key, { amount })}
                  />
                  <TextField label={`${milestone} planned date`} type="date" value={row.dueOn} onChange={(dueOn) => updateRow(row.key, { dueOn })} />
                  <span className="project-badge">{eligibilityLabel(row.eligibilityState)}</span>
                  <button type="button" className="button button--ghost" aria-label={`Move ${name} up`} disabled={index === 0} onClick={() => setRows((current) => moveRow(current, index, -1))}>
                    ↑
                  </button>
                  <button
                    type="button"
                    className="button button--ghost"
                    aria-label={`Move ${name} down`}
                    disabled={index === rows.length - 1}
                    onClick={() => setRows((current) => moveRow(current, index, 1))}
                  >
                    ↓
                  </button>
                  {row.eligibilityState !== "invoiced" && (
                    <button type="button" className="button button--ghost" aria-label={`Remove ${name}`} onClick={() => setRows((current) => current.filter((r) => r.key !== row.key))}>
                      Remove
                    </button>
                  )}
                </li>
              );
            })}
          </ol>
          <div>
            <button type="button" className="button button--secondary" onClick={() => setRows((current) => [...current, emptyRow()])}>
              Add milestone
            </button>
          </div>
          <dl className="invoice-plan__reconciliation" aria-live="polite">
            <div>
              <dt>Fixed fee</dt>
              <dd>{moneyText(sums.feeMinor, plan.currency)}</dd>
            </div>
            <div>
              <dt>Allocated</dt>
              <dd>{moneyText(sums.allocatedMinor, plan.currency)}</dd>
            </div>
            <div>
              <dt>Remaining</dt>
              <dd className={sums.balanced ? undefined : "invoice-plan__remaining--off"} data-balanced={sums.balanced}>
                {moneyText(sums.remainingMinor, plan.currency)}
                {!sums.balanced && <span className="visually-hidden"> (not yet allocated)</span>}
              </dd>
            </div>
          </dl>
        </>
      )}
      <div className="dashboard-form__actions">
        <button type="button" className="button button--primary" disabled={saving} onClick={() => void save()}>
          {saving ? "Saving…" : "Save invoice plan"}
        </button>
        <button type="button" className="button button--ghost" onClick={onCancel}>
          Cancel
        </button>
      </div>
    </div>
  );
}

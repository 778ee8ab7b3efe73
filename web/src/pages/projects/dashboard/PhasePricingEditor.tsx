import { useEffect, useRef, type FormEvent } from "react";
import { Link } from "react-router";
import {
  FIXED_FEE_INVOICING,
  FIXED_FEE_INVOICING_LABELS,
  PRICING_MODELS,
  PRICING_MODEL_LABELS,
  RATE_SOURCES,
  RATE_SOURCE_LABELS,
  withModel,
  type FixedFeeInvoicing,
  type PricingChoice,
  type PricingForm,
  type RateSource,
} from "../../../lib/phases/pricing";
import { labelWithCurrency } from "../../../lib/format/money";
import { SelectField, TextField } from "./FormField";

interface Props {
  phaseName: string;
  projectId: string;
  /** The scope's currency, when known. */
  currency: string | null;
  form: PricingForm;
  onChange: (form: PricingForm) => void;
  busy: boolean;
  error?: string;
  onSave: () => void;
  onCancel: () => void;
}

const options = <T extends string>(values: readonly T[], labels: Record<T, string>) => values.map((value) => ({ value, label: labels[value] }));

/** One phase's pricing: the project default, a fixed fee, time and materials, or no charge. */
export function PhasePricingEditor({ phaseName, projectId, currency, form, onChange, busy, error, onSave, onCancel }: Props) {
  const formRef = useRef<HTMLFormElement>(null);
  useEffect(() => {
    formRef.current?.querySelector("select")?.focus();
  }, [phaseName]);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    onSave();
  };
  const set = (change: Partial<PricingForm>) => onChange({ ...form, ...change });

  return (
    <form ref={formRef} className="phases-editor" aria-label={`Pricing for ${phaseName}`} onSubmit={submit} noValidate>
      <h3 className="dashboard-card__title">Pricing for {phaseName}</h3>
      <div className="phases-editor__fields">
        <SelectField label="Pricing model" value={form.model} options={options(PRICING_MODELS, PRICING_MODEL_LABELS)} onChange={(model) => onChange(withModel(form, model as PricingChoice))} />
        {form.model === "fixed_fee" && (
          <>
            <TextField label={labelWithCurrency("Fixed fee", currency)} inputMode="decimal" value={form.fee} onChange={(fee) => set({ fee })} />
            <SelectField
              label="Invoice by"
              value={form.invoiceBy}
              options={options(FIXED_FEE_INVOICING, FIXED_FEE_INVOICING_LABELS)}
              onChange={(invoiceBy) => set({ invoiceBy: invoiceBy as FixedFeeInvoicing })}
            />
          </>
        )}
        {form.model === "time_and_materials" && (
          <>
            <SelectField label="Rate source" value={form.rateSource} options={options(RATE_SOURCES, RATE_SOURCE_LABELS)} onChange={(rateSource) => set({ rateSource: rateSource as RateSource })} />
            {form.rateSource === "project" && <TextField label={labelWithCurrency("Hourly rate", currency)} inputMode="decimal" value={form.rate} onChange={(rate) => set({ rate })} />}
            <SelectField label="Invoice by" value="actuals" options={[{ value: "actuals", label: "Actual time" }]} disabled onChange={() => undefined} />
          </>
        )}
      </div>
      {form.model === "fixed_fee" && form.invoiceBy === "milestones" && (
        <p className="dashboard-card__caption">
          Save pricing, then define the amounts under <Link to={`/projects/${encodeURIComponent(projectId)}?section=budget`}>Budget &amp; billing</Link>.
        </p>
      )}
      {error && (
        <p className="phases-error" role="alert">
          {error}
        </p>
      )}
      <div className="phases-actions">
        <button type="submit" className="button button--primary" disabled={busy}>
          {busy ? "Saving…" : "Save pricing"}
        </button>
        <button type="button" className="button button--secondary" onClick={onCancel}>
          Cancel
        </button>
      </div>
    </form>
  );
}

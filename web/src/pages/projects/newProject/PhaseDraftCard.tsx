import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { GripVertical } from "lucide-react";
import { useId } from "react";
import {
  BUDGET_MEASURE_LABELS,
  BUDGET_MEASURES,
  INVOICE_BY_LABELS,
  PHASE_BILL_BY_LABELS,
  PRICING_MODEL_LABELS,
  PRICING_MODELS,
  withPhaseBillBy,
  withPricingModel,
  type BudgetMeasure,
  type InvoiceBy,
  type PhaseDraft,
  type PricingModel,
  type ResetPeriod,
} from "../../../lib/projects/wizardDrafts";

export const REORDER_HINT = "Drag to reorder. Keyboard: Space, then arrow keys.";
export const REORDER_NEEDS_TWO = "Add another phase to enable reordering";

interface Props {
  draft: PhaseDraft;
  position: number;
  count: number;
  currency: string;
  budgetsOn: boolean;
  onChange: (next: PhaseDraft) => void;
  onRemove: () => void;
}

const PHASE_RATE_SOURCES = ["project", "tasks", "people"] as const;

export function PhaseDraftCard({ draft, position, count, currency, budgetsOn, onChange, onRemove }: Props) {
  const canReorder = count > 1;
  const { attributes, listeners, setNodeRef, setActivatorNodeRef, transform, transition, isDragging } = useSortable({
    id: draft.localId,
    disabled: !canReorder,
  });
  const titleId = useId();
  const heading = `Phase ${position}`;
  const displayName = draft.name.trim() || heading;
  const set = (change: Partial<PhaseDraft>) => onChange({ ...draft, ...change });
  const fixed = draft.pricingModel === "fixed_fee";
  const hoursBudget = draft.budgetMeasure === "effort_hours";

  return (
    <li
      ref={setNodeRef}
      className={`phase-draft${isDragging ? " phase-draft--dragging" : ""}`}
      style={{ transform: CSS.Transform.toString(transform), transition }}
    >
      <section className="phase-draft__card" aria-labelledby={titleId}>
        <header className="phase-draft__header">
          <button
            type="button"
            ref={setActivatorNodeRef}
            className="phase-draft__handle"
            {...attributes}
            {...listeners}
            aria-label={`Reorder ${displayName}`}
            title={canReorder ? REORDER_HINT : REORDER_NEEDS_TWO}
            disabled={!canReorder}
          >
            <GripVertical aria-hidden="true" size={18} />
          </button>
          <h4 id={titleId} className="phase-draft__title">
            {heading}
          </h4>
          <span className="phase-draft__source">{draft.phaseId ? "Existing catalog phase" : "New phase"}</span>
          <button type="button" className="button button--ghost phase-draft__remove" aria-label={`Remove ${displayName}`} onClick={onRemove}>
            Remove
          </button>
        </header>
        <div className="wizard-step__row">
          <label className="field">
            <span className="field__label">Name</span>
            <input
              className="field__control"
              value={draft.name}
              placeholder="Discovery"
              maxLength={255}
              readOnly={draft.phaseId !== null}
              onChange={(e) => set({ name: e.target.value })}
            />
          </label>
          <label className="field">
            <span className="field__label">Effective from</span>
            <input type="date" className="field__control" value={draft.effectiveFrom} onChange={(e) => set({ effectiveFrom: e.target.value })} />
          </label>
        </div>
        <div className="wizard-step__row">
          <label className="field">
            <span className="field__label">Pricing</span>
            <select className="field__control" value={draft.pricingModel} onChange={(e) => onChange(withPricingModel(draft, e.target.value as PricingModel))}>
              {PRICING_MODELS.map((m) => (
                <option key={m} value={m}>
                  {PRICING_MODEL_LABELS[m]}
                </option>
              ))}
            </select>
          </label>
          {!fixed && (
            <label className="field">
              <span className="field__label">Rate source</span>
              <select
                className="field__control"
                value={draft.billBy}
                onChange={(e) => onChange(withPhaseBillBy(draft, e.target.value as (typeof PHASE_RATE_SOURCES)[number]))}
              >
                {PHASE_RATE_SOURCES.map((b) => (
                  <option key={b} value={b}>
                    {PHASE_BILL_BY_LABELS[b]}
                  </option>
                ))}
              </select>
            </label>
          )}
          {fixed ? (
            <label className="field">
              <span className="field__label">Invoice timing</span>
              <select className="field__control" value={draft.invoiceBy} onChange={(e) => set({ invoiceBy: e.target.value as InvoiceBy })}>
                <option value="upfront">{INVOICE_BY_LABELS.upfront}</option>
                <option value="completion">{INVOICE_BY_LABELS.completion}</option>
              </select>
            </label>
          ) : (
            <div className="field">
              <span className="field__label">Invoice timing</span>
              <span className="field__static">{INVOICE_BY_LABELS.actuals}</span>
            </div>
          )}
        </div>
        {!fixed && draft.billBy === "project" && (
          <label className="field">
            <span className="field__label">Hourly rate ({currency})</span>
            <input className="field__control" inputMode="decimal" value={draft.hourlyRate} placeholder="150.00" onChange={(e) => set({ hourlyRate: e.target.value })} />
          </label>
        )}
        {fixed && (
          <label className="field">
            <span className="field__label">Fixed fee ({currency})</span>
            <input className="field__control" inputMode="decimal" value={draft.fixedFee} onChange={(e) => set({ fixedFee: e.target.value })} />
          </label>
        )}
        {budgetsOn && (
          <>
            <label className="field field--inline">
              <input type="checkbox" checked={draft.hasBudget} onChange={(e) => set({ hasBudget: e.target.checked })} />
              <span className="field__label">Add internal budget to {displayName}</span>
            </label>
            {draft.hasBudget && (
              <div className="wizard-step__row">
                <label className="field">
                  <span className="field__label">Budget measure</span>
                  <select className="field__control" value={draft.budgetMeasure} onChange={(e) => set({ budgetMeasure: e.target.value as BudgetMeasure })}>
                    {BUDGET_MEASURES.map((m) => (
                      <option key={m} value={m}>
                        {BUDGET_MEASURE_LABELS[m]}
                      </option>
                    ))}
                  </select>
                </label>
                <label className="field">
                  <span className="field__label">Budget ({hoursBudget ? "hours" : currency})</span>
                  <input className="field__control" inputMode="decimal" value={draft.budgetAmount} onChange={(e) => set({ budgetAmount: e.target.value })} />
                </label>
                <label className="field">
                  <span className="field__label">Alert at (%)</span>
                  <input
                    className="field__control"
                    inputMode="decimal"
                    value={draft.budgetWarningPercent}
                    onChange={(e) => set({ budgetWarningPercent: e.target.value })}
                  />
                </label>
                <label className="field">
                  <span className="field__label">Reset</span>
                  <select className="field__control" value={draft.budgetResetPeriod} onChange={(e) => set({ budgetResetPeriod: e.target.value as ResetPeriod })}>
                    <option value="none">No reset</option>
                    <option value="monthly">Monthly</option>
                  </select>
                </label>
                <label className="field">
                  <span className="field__label">Budget effective from</span>
                  <input
                    type="date"
                    className="field__control"
                    value={draft.budgetEffectiveFrom}
                    onChange={(e) => set({ budgetEffectiveFrom: e.target.value })}
                  />
                </label>
              </div>
            )}
          </>
        )}
      </section>
    </li>
  );
}

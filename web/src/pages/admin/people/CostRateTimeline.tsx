import { useEffect, useId, useState } from "react";
import { Banner } from "../../../components/Banner";
import { ConfirmDialog } from "../../../components/ConfirmDialog";
import { costRateAmountText, costRateDateLabel, isRemovable, scheduleCostRateBody, sortCostRates, utcToday } from "../../../lib/admin/costRates";
import { failureText } from "../../../lib/admin/failureText";
import { deleteCostRate, listCostRates, scheduleCostRate, type CostRate } from "../../../lib/admin/membersApi";

interface Props {
  memberId: string;
  currency: string | undefined;
  /** Called after a change so the list's rate in force can be read again. */
  onChanged?: () => void;
}

/** A person's cost rates by date: past ones locked, scheduled ones removable, and a form for the next change. */
export function CostRateTimeline({ memberId, currency, onChanged }: Props) {
  const headingId = useId();
  const dateId = useId();
  const rateId = useId();
  const [rows, setRows] = useState<CostRate[] | undefined>();
  const [loadError, setLoadError] = useState<string | undefined>();
  const [generation, setGeneration] = useState(0);
  const [date, setDate] = useState("");
  const [rate, setRate] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | undefined>();
  const [removing, setRemoving] = useState<CostRate | undefined>();
  const today = utcToday();

  useEffect(() => {
    let live = true;
    listCostRates(memberId).then(
      (list) => {
        if (!live) return;
        setRows(sortCostRates(list));
        setLoadError(undefined);
      },
      (failure: unknown) => live && setLoadError(failureText(failure, "Failed to load cost-rate history")),
    );
    return () => {
      live = false;
    };
  }, [memberId, generation]);

  const schedule = async () => {
    const checked = scheduleCostRateBody(date, rate, today);
    if ("error" in checked) {
      setError(checked.error);
      return;
    }
    setBusy(true);
    setError(undefined);
    try {
      await scheduleCostRate(memberId, checked.body);
      setDate("");
      setRate("");
      setGeneration((g) => g + 1);
      onChanged?.();
    } catch (failure) {
      setError(failureText(failure, "Failed to schedule cost rate"));
    } finally {
      setBusy(false);
    }
  };

  const remove = async () => {
    if (!removing) return;
    setBusy(true);
    setError(undefined);
    try {
      await deleteCostRate(memberId, removing.id);
      setGeneration((g) => g + 1);
      onChanged?.();
    } catch (failure) {
      setError(failureText(failure, "Failed to delete scheduled cost rate"));
    } finally {
      setBusy(false);
      setRemoving(undefined);
    }
  };

  return (
    <section className="admin-form" aria-labelledby={headingId}>
      <h3 id={headingId} className="admin-card__subtitle">
        Cost-rate timeline
      </h3>
      {loadError && <Banner variant="danger">{loadError}</Banner>}
      {!rows && !loadError && <p className="admin-card__text">Loading…</p>}
      {rows && rows.length === 0 && <p className="admin-card__text">No cost-rate history yet.</p>}
      {rows && rows.length > 0 && (
        <div className="admin-table__scroller">
          <table className="admin-table">
            <thead>
              <tr>
                <th scope="col">Effective from</th>
                <th scope="col">Cost rate</th>
                <th scope="col">
                  <span className="visually-hidden">Actions</span>
                </th>
              </tr>
            </thead>
            <tbody>
              {rows.map((row) => {
                const label = costRateDateLabel(row.effectiveFrom);
                return (
                  <tr key={row.id}>
                    <th scope="row">{label}</th>
                    <td>{costRateAmountText(row.costRateMinor, currency)}</td>
                    <td>
                      {isRemovable(row, today) ? (
                        <button type="button" className="button button--ghost" disabled={busy} aria-label={`Remove cost rate ${label}`} onClick={() => setRemoving(row)}>
                          Remove
                        </button>
                      ) : (
                        <span className="admin-card__text">Locked</span>
                      )}
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
      )}
      <div className="admin-form__row">
        <div className="field">
          <label className="field__label" htmlFor={dateId}>
            Schedule change — effective from
          </label>
          <input id={dateId} type="date" className="field__control" min={today} value={date} onChange={(e) => setDate(e.target.value)} />
        </div>
        <div className="field">
          <label className="field__label" htmlFor={rateId}>
            {currency ? `New cost rate (${currency}/hr)` : "New cost rate per hour"}
          </label>
          <input id={rateId} type="number" min={0} step={0.01} inputMode="decimal" className="field__control" value={rate} onChange={(e) => setRate(e.target.value)} />
        </div>
      </div>
      {error && <Banner variant="danger">{error}</Banner>}
      <div className="admin-card__actions">
        <button type="button" className="button button--secondary" disabled={busy} onClick={() => void schedule()}>
          {busy && !removing ? "Saving…" : "+ Schedule change"}
        </button>
      </div>
      {removing && (
        <ConfirmDialog
          title={`Remove cost rate scheduled for ${costRateDateLabel(removing.effectiveFrom)}?`}
          body="The scheduled change will be permanently removed. The preceding rate will continue until the next schedule."
          confirmLabel="Remove scheduled rate"
          busy={busy}
          onConfirm={() => void remove()}
          onCancel={() => setRemoving(undefined)}
        />
      )}
    </section>
  );
}

import { Banner } from "../../../components/Banner";
import type { BudgetStatus } from "../../../lib/time/budgetApi";
import { budgetReadout, projectBudgetBanner, relevantBudgetLine } from "../../../lib/time/budgetWarnings";

interface Props {
  status: BudgetStatus;
  phaseId: string;
  activityId: string;
  typedSeconds: number | undefined;
  billable: boolean;
}

/** The project's budget banner and what the typed hours would leave of the relevant budget. */
export function BudgetWarnings({ status, phaseId, activityId, typedSeconds, billable }: Props) {
  const banner = projectBudgetBanner(status.project);
  const line = relevantBudgetLine(status, phaseId, activityId);
  const readout = line
    ? budgetReadout(line, { budgetBy: status.budgetBy, overBudgetPct: status.overBudgetPct, typedSeconds, billable })
    : undefined;
  return (
    <>
      {banner && <Banner variant={banner.variant}>{banner.text}</Banner>}
      {readout && (
        <p className={`budget-readout budget-readout--${readout.level}`} aria-live="polite">
          Available: <strong>{readout.available}</strong>
          {readout.overBy && ` → over by ${readout.overBy}`}
          {readout.muted && <span className="budget-readout__muted"> {readout.muted}</span>}
          {readout.money && (
            <>
              {"  ·  "}
              <span className="budget-readout__muted">{readout.money}</span>
            </>
          )}
        </p>
      )}
    </>
  );
}

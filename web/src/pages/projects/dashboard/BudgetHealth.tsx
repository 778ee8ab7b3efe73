import { budgetHealthCell, type BudgetLineView } from "../../../lib/projects/budgetLines";
import { moneyText } from "../../../lib/projects/moneyText";

interface Props {
  line: BudgetLineView | undefined;
  emptyLabel: string;
  /** The budget is kept in money: a line without money is restricted. */
  feeMode: boolean;
}

/** A budget line's use in a table cell: figures and a progress bar coloured by warning level. */
export function BudgetHealth({ line, emptyLabel, feeMode }: Props) {
  const cell = budgetHealthCell(line, { emptyLabel, feeMode, money: moneyText });
  switch (cell.kind) {
    case "empty":
    case "restricted":
      return <span className="budget-health budget-health--muted">{cell.text}</span>;
    case "incomplete":
      return (
        <span className="budget-health">
          <strong className="budget-health__percent budget-health__percent--amber">{cell.text}</strong>
          <span>{cell.known}</span>
          <span className="budget-health__muted">{cell.remaining}</span>
        </span>
      );
    case "complete":
      return (
        <span className="budget-health">
          <strong className={`budget-health__percent budget-health__percent--${cell.level}`}>{cell.percent}</strong>
          <span>{cell.usage}</span>
          <span className="budget-health__muted">{cell.left}</span>
          <span
            className="budget-health__bar"
            role="progressbar"
            aria-label={cell.barLabel}
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={Math.round(cell.width)}
          >
            <span className={`budget-health__fill budget-health__fill--${cell.level}`} style={{ width: `${cell.width}%` }} />
          </span>
        </span>
      );
  }
}

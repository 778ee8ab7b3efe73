import { MoneyValue } from "../../components/MoneyValue";
import { budgetFigure, isFormattableCurrency, type MoneyByCurrency } from "../../lib/clients/commercial";
import type { ClientInternalBudget } from "../../lib/clients/schemas";
import { formatPlainAmount } from "../../lib/format/money";

interface MoneyProps {
  minor: number | null | undefined;
  currency?: string | null;
}

/** The shared money display; a code the platform rejects still shows beside the two-decimal amount. */
export function Money({ minor, currency }: MoneyProps) {
  const code = currency?.trim().toUpperCase();
  if (typeof minor === "number" && code && !isFormattableCurrency(code)) {
    return <span className="money-value">{`${code} ${formatPlainAmount(minor)}`}</span>;
  }
  return <MoneyValue minor={minor} currency={code} />;
}

/** One amount per currency joined by " · "; none shows `empty`. */
export function MoneyList({ sums, empty = "—" }: { sums: readonly MoneyByCurrency[]; empty?: string }) {
  if (sums.length === 0) return <>{empty}</>;
  return (
    <>
      {sums.map((sum, index) => (
        <span key={sum.currency}>
          {index > 0 && " · "}
          <Money minor={sum.amountMinor} currency={sum.currency} />
        </span>
      ))}
    </>
  );
}

/** A budget figure: hours for effort budgets, money otherwise. */
export function BudgetAmount({ budget, value }: { budget: ClientInternalBudget; value: number | null | undefined }) {
  const figure = budgetFigure(budget, value);
  return figure.kind === "hours" ? <>{figure.text}</> : <Money minor={figure.minor} currency={figure.currency} />;
}

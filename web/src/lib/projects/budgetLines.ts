// Budget lines as the project dashboard shows them: the Service's lines,
// lines the page derives for phases and people, and the budget health cell
// drawn from any of them. Pure, so every rule is tested without a page.
import { hoursText } from "./hoursText";

export type WarnLevel = "none" | "amber" | "red";

export const WARN_LABELS: Record<WarnLevel, string> = { red: "Over budget", amber: "Approaching limit", none: "On track" };

/** The level of a used percentage against an alert threshold. */
export function warnLevelOf(percent: number | null, threshold: number | null | undefined): WarnLevel {
  if (percent === null) return "none";
  if (percent >= 100) return "red";
  if (threshold !== null && threshold !== undefined && percent >= threshold) return "amber";
  return "none";
}

/** The part of the Service's budget line the page reads. */
export interface ServiceBudgetLine {
  budgetSeconds?: number | null;
  spentSeconds?: number | null;
  remainingSeconds?: number | null;
  budgetMinor?: number | null;
  spentMinor?: number | null;
  remainingMinor?: number | null;
  currency?: string | null;
  pctUsed?: number | null;
  isOverBudget?: boolean | null;
  warnLevel?: string | null;
  dataStatus?: string | null;
  taskId?: string | null;
  phaseId?: string | null;
}

export interface BudgetLineView {
  mode: "hours" | "money";
  /** Seconds for hours, minor units for money. */
  budget: number;
  spent: number | null;
  remaining: number | null;
  percent: number | null;
  incomplete: boolean;
  level: WarnLevel;
  currency: string | null;
}

const isNumber = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);
const levelFrom = (value: string | null | undefined): WarnLevel => (value === "red" || value === "amber" ? value : "none");

/** A line as the Service computed it; undefined when it carries no budget. */
export function serviceLineView(line: ServiceBudgetLine | undefined): BudgetLineView | undefined {
  if (!line) return undefined;
  const incomplete = line.dataStatus === "incomplete";
  if (isNumber(line.budgetMinor)) {
    return {
      mode: "money",
      budget: line.budgetMinor,
      spent: isNumber(line.spentMinor) ? line.spentMinor : null,
      remaining: incomplete ? null : isNumber(line.remainingMinor) ? line.remainingMinor : null,
      percent: incomplete ? null : (line.pctUsed ?? null),
      incomplete,
      level: levelFrom(line.warnLevel),
      currency: line.currency ?? null,
    };
  }
  if (isNumber(line.budgetSeconds)) {
    return {
      mode: "hours",
      budget: line.budgetSeconds,
      spent: isNumber(line.spentSeconds) ? line.spentSeconds : null,
      remaining: incomplete ? null : isNumber(line.remainingSeconds) ? line.remainingSeconds : null,
      percent: incomplete ? null : (line.pctUsed ?? null),
      incomplete,
      level: levelFrom(line.warnLevel),
      currency: null,
    };
  }
  return undefined;
}

function derivedLine(mode: BudgetLineView["mode"], budget: number, spent: number, incomplete: boolean, threshold: number | null | undefined, currency: string | null): BudgetLineView {
  const percent = incomplete || budget <= 0 ? null : Math.round((spent / budget) * 100);
  return {
    mode,
    budget,
    spent,
    remaining: incomplete ? null : Math.max(0, budget - spent),
    percent,
    incomplete,
    level: warnLevelOf(percent, threshold),
    currency,
  };
}

/**
 * One line for a phase made of its activity allocations' lines: money when
 * every line has money, else hours; incomplete when any line is.
 */
export function phaseLineFromAssignments(lines: ServiceBudgetLine[], threshold: number | null | undefined): BudgetLineView | undefined {
  if (lines.length === 0) return undefined;
  const money = lines.every((line) => isNumber(line.budgetMinor));
  let budget = 0;
  let spent = 0;
  for (const line of lines) {
    budget += (money ? line.budgetMinor : line.budgetSeconds) ?? 0;
    spent += (money ? line.spentMinor : line.spentSeconds) ?? 0;
  }
  const incomplete = lines.some((line) => line.dataStatus === "incomplete");
  const currency = money ? (lines.find((line) => line.currency)?.currency ?? null) : null;
  return derivedLine(money ? "money" : "hours", budget, spent, incomplete, threshold, currency);
}

/** The part of a phase scope's internal budget the page reads. */
export interface InternalBudget {
  budgetId: string | null;
  measure: string | null;
  amount: number | null;
  usedAmount: number | null;
  remainingAmount: number | null;
  percentUsed: number | null;
  currency: string | null;
  state: string | null;
}

/** A phase's internal budget as a line; only when one is set with an amount. */
export function internalBudgetLine(budget: InternalBudget): BudgetLineView | undefined {
  if (!budget.budgetId || !budget.measure || !isNumber(budget.amount)) return undefined;
  const level: WarnLevel = budget.state === "exceeded" ? "red" : budget.state === "warning" ? "amber" : "none";
  return {
    mode: budget.measure === "effort_hours" ? "hours" : "money",
    budget: budget.amount,
    spent: budget.usedAmount,
    remaining: budget.remainingAmount,
    percent: budget.percentUsed,
    incomplete: false,
    level,
    currency: budget.currency,
  };
}

export const FEE_KINDS: ReadonlySet<string> = new Set(["project_fees", "task_fees"]);
export const PER_ACTIVITY_KINDS: ReadonlySet<string> = new Set(["task_hours", "task_fees"]);
export const PROJECT_LEVEL_KINDS: ReadonlySet<string> = new Set(["project_hours", "project_fees"]);

export interface MemberUse {
  budgetAmount: number | null;
  totalSeconds: number;
  /** Seconds inside the budget's window (this month for monthly budgets). */
  budgetWindowSeconds?: number | null;
  spentMinor: number | null;
}

/** A person's line from their allocation budget, judged against the project threshold. */
export function personLine(
  member: MemberUse,
  budgetBy: string,
  projectLine: ServiceBudgetLine | undefined,
  threshold: number | null | undefined,
): BudgetLineView | undefined {
  if (budgetBy === "none" || !isNumber(member.budgetAmount) || member.budgetAmount <= 0) return undefined;
  if (FEE_KINDS.has(budgetBy)) {
    if (!isNumber(member.spentMinor)) return undefined;
    const incomplete = projectLine?.dataStatus === "incomplete";
    return derivedLine("money", member.budgetAmount, member.spentMinor, incomplete, threshold, projectLine?.currency ?? null);
  }
  const spent = isNumber(member.budgetWindowSeconds) ? member.budgetWindowSeconds : member.totalSeconds;
  return derivedLine("hours", member.budgetAmount, spent, false, threshold, null);
}

/** The allocation line of one activity in one phase, for per-activity kinds. */
export function activityLine(assignments: ServiceBudgetLine[], budgetBy: string, taskId: string, phaseId: string | null): BudgetLineView | undefined {
  if (!PER_ACTIVITY_KINDS.has(budgetBy)) return undefined;
  return serviceLineView(assignments.find((line) => line.taskId === taskId && (line.phaseId ?? null) === phaseId));
}

export type MoneyText = (minor: number, currency: string | null) => string;

export type HealthCell =
  | { kind: "empty"; text: string }
  | { kind: "restricted"; text: string }
  | { kind: "incomplete"; text: string; known: string; remaining: string }
  | { kind: "complete"; percent: string; usage: string; left: string; width: number; level: WarnLevel; barLabel: string };

/** What the budget health cell shows for a line (or its absence). */
export function budgetHealthCell(line: BudgetLineView | undefined, options: { emptyLabel: string; feeMode: boolean; money: MoneyText }): HealthCell {
  if (!line) return { kind: "empty", text: options.emptyLabel };
  if (options.feeMode && line.mode !== "money") return { kind: "restricted", text: "Budget details restricted" };
  const amount = (value: number) => (line.mode === "money" ? options.money(value, line.currency) : hoursText(value));
  if (line.incomplete) {
    return {
      kind: "incomplete",
      text: "Incomplete",
      known: line.spent === null ? "Spend unavailable" : `${amount(line.spent)} known spend`,
      remaining: "Remaining budget unavailable",
    };
  }
  const width = line.percent === null ? 0 : Math.min(100, Math.max(0, line.percent));
  return {
    kind: "complete",
    percent: line.percent === null ? "—" : `${line.percent}%`,
    usage: `${line.spent === null ? "—" : amount(line.spent)} of ${amount(line.budget)}`,
    left: `${line.remaining === null ? "—" : amount(line.remaining)} left`,
    width,
    level: line.level,
    barLabel: `${line.percent ?? 0}% of budget used`,
  };
}

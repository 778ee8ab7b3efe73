// Budget warnings of the add-entry form: the project banner and the readout
// of the line the typed hours would count against. Pure.
import { formatDuration } from "../format/duration";
import { formatMoney } from "../format/money";
import type { BudgetLine, BudgetStatus } from "./budgetApi";

export type WarnLevel = "none" | "amber" | "red";

export const BUDGET_INCOMPLETE_TEXT =
  "Budget spend is incomplete because some billable entries have missing or different currency or rate information.";

const known = (value: number | null | undefined): value is number => typeof value === "number";
const levelOf = (value: string | undefined): WarnLevel => (value === "amber" || value === "red" ? value : "none");

export interface ProjectBudgetBanner {
  variant: "warning" | "danger";
  text: string;
}

/** The banner for the project line, if it warrants one. */
export function projectBudgetBanner(line: BudgetLine): ProjectBudgetBanner | undefined {
  if (line.dataStatus === "incomplete") return { variant: "warning", text: BUDGET_INCOMPLETE_TEXT };
  const level = levelOf(line.warnLevel);
  if (level === "none") return undefined;
  const parts = [level === "red" ? "Project is over budget." : "Project is nearing its budget."];
  if (known(line.remainingSeconds)) {
    parts.push(line.remainingSeconds < 0 ? `Over by ${formatDuration(-line.remainingSeconds)}.` : `${formatDuration(line.remainingSeconds)} remaining.`);
  }
  if (known(line.remainingMinor) && line.currency) parts.push(`(${formatMoney(line.remainingMinor, line.currency)})`);
  return { variant: level === "red" ? "danger" : "warning", text: parts.join(" ") };
}

const FEE_KINDS = new Set(["project_fees", "task_fees"]);

/** The line the entry counts against: the activity's allocation or the project, by budget kind. */
export function relevantBudgetLine(status: BudgetStatus, phaseId: string, activityId: string): BudgetLine | undefined {
  if (status.budgetBy === "project_hours" || status.budgetBy === "project_fees") return status.project;
  if (status.budgetBy !== "task_hours" && status.budgetBy !== "task_fees") return undefined;
  if (!activityId) return undefined;
  return (status.assignments ?? []).find((line) => (line.phaseId ?? null) === (phaseId || null) && line.taskId === activityId);
}

export interface BudgetReadout {
  level: WarnLevel;
  /** "—" when unknown, else the remaining time after this entry. */
  available: string;
  overBy?: string;
  /** Muted text beside the figure: why it is unknown. */
  muted?: string;
  money?: string;
}

export interface ReadoutInput {
  budgetBy: string;
  overBudgetPct: number | null | undefined;
  /** Seconds typed in the form; undefined when unreadable. */
  typedSeconds: number | undefined;
  billable: boolean;
}

/** What the typed hours would leave of the line, and how worrying that is. */
export function budgetReadout(line: BudgetLine, input: ReadoutInput): BudgetReadout {
  if (line.dataStatus === "incomplete") return { level: "amber", available: "—", muted: "(budget spend incomplete)" };
  const fee = FEE_KINDS.has(input.budgetBy);
  const adding = fee && !input.billable ? 0 : (input.typedSeconds ?? 0);
  let level = levelOf(line.warnLevel);
  let after: number | undefined;
  let overrun: number | undefined;
  if (known(line.remainingSeconds) && known(line.budgetSeconds)) {
    after = line.remainingSeconds - adding;
    if (after < 0) {
      level = "red";
      overrun = -after;
    } else if (line.budgetSeconds > 0) {
      const used = Math.round(((line.budgetSeconds - after) / line.budgetSeconds) * 100);
      level = used >= 100 ? "red" : known(input.overBudgetPct) && used >= input.overBudgetPct ? "amber" : "none";
    }
  }
  let money: string | undefined;
  if (known(line.budgetMinor) && line.currency) {
    money = `Budget ${formatMoney(line.budgetMinor, line.currency)}`;
    if (known(line.spentMinor)) money += ` · Spent ${formatMoney(line.spentMinor, line.currency)}`;
  }
  if (!known(line.budgetSeconds)) return { level, available: "—", muted: "(no rate)", money };
  return {
    level,
    available: after === undefined ? "—" : formatDuration(Math.max(0, after)),
    overBy: overrun === undefined ? undefined : formatDuration(overrun),
    money,
  };
}

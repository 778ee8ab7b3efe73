// The project budget card's and the phase budget editor's bodies and checks. Pure.
import { hoursToSeconds, minorAsAmountText, moneyToMinor, secondsAsHoursText } from "./amounts";
import type { BudgetMeasure, InternalBudgetBody, ProjectUpdate } from "./dashboardApi";
import { PROJECT_LEVEL_KINDS } from "./budgetLines";
import type { BudgetBy, Project } from "./project";

export type Built<T> = { ok: true; body: T } | { ok: false; error: string };

/** A percentage typed as 0 to 100; null when blank, undefined when not one. */
export function readPercent(text: string): number | null | undefined {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  if (!/^\d+(\.\d+)?$/.test(trimmed)) return undefined;
  const value = Number(trimmed);
  return value >= 0 && value <= 100 ? value : undefined;
}

export interface ProjectBudgetForm {
  budgetBy: BudgetBy;
  amount: string;
  alert: string;
  monthly: boolean;
}

const isHourKind = (kind: string) => kind === "project_hours";

export function projectBudgetFormOf(project: Pick<Project, "budgetBy" | "budgetAmount" | "overBudgetPct" | "budgetIsMonthly">): ProjectBudgetForm {
  return {
    budgetBy: project.budgetBy,
    amount: PROJECT_LEVEL_KINDS.has(project.budgetBy) ? (isHourKind(project.budgetBy) ? secondsAsHoursText(project.budgetAmount) : minorAsAmountText(project.budgetAmount)) : "",
    alert: project.overBudgetPct === null ? "" : String(project.overBudgetPct),
    monthly: project.budgetIsMonthly,
  };
}

export function projectBudgetBody(form: ProjectBudgetForm): Built<ProjectUpdate> {
  let amount: number | null | undefined = null;
  if (PROJECT_LEVEL_KINDS.has(form.budgetBy)) {
    amount = isHourKind(form.budgetBy) ? hoursToSeconds(form.amount) : moneyToMinor(form.amount);
    if (amount === undefined) return { ok: false, error: "Enter a valid project budget." };
  }
  const alert = readPercent(form.alert);
  if (alert === undefined) return { ok: false, error: "The project budget alert must be between 0 and 100%." };
  return { ok: true, body: { budget_by: form.budgetBy, budget_amount: amount, budget_is_monthly: form.monthly, over_budget_pct: alert } };
}

export interface PhaseBudgetForm {
  measure: BudgetMeasure;
  amount: string;
  alert: string;
  monthly: boolean;
}

export interface PhaseBudgetTarget {
  scopeId: string;
  clientId: string | null;
  /** The project currency, if any. */
  currency: string | null;
}

/** The internal budget of one phase scope, checked in the editor's order. */
export function phaseBudgetBody(form: PhaseBudgetForm, target: PhaseBudgetTarget, now: Date): Built<{ clientId: string; body: InternalBudgetBody }> {
  if (!target.clientId) return { ok: false, error: "Assign a client before setting phase budgets." };
  const hours = form.measure === "effort_hours";
  const amount = hours ? hoursToSeconds(form.amount) : moneyToMinor(form.amount);
  if (amount === undefined || amount === null) return { ok: false, error: "Enter a valid phase budget." };
  const alert = readPercent(form.alert);
  if (alert === undefined || alert === null) return { ok: false, error: "The alert threshold must be between 0 and 100%." };
  const currency = hours ? null : (target.currency ?? "").trim().toUpperCase();
  if (currency !== null && !/^[A-Z]{3}$/.test(currency)) return { ok: false, error: "Set a project or client currency before using a money budget." };
  return {
    ok: true,
    body: {
      clientId: target.clientId,
      body: { scopeId: target.scopeId, measure: form.measure, amount, currency, warningPercent: alert, resetPeriod: form.monthly ? "monthly" : "none", effectiveFrom: now.toISOString() },
    },
  };
}

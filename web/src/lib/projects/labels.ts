// The words people read for the project record's codes.
import type { BillBy, BudgetBy, ProjectType } from "./project";

export const TYPE_LABELS: Record<ProjectType, string> = {
  tm: "Time & materials",
  fixed: "Fixed fee",
  non_billable: "Non-billable",
};

export const BILL_BY_LABELS: Record<BillBy, string> = {
  project: "Project rate",
  tasks: "Activity rates",
  people: "Person rates",
  none: "None",
};

/** The rate source as the review step words it. */
export function reviewBillByLabel(billBy: BillBy): string {
  switch (billBy) {
    case "tasks":
      return "Activities";
    case "people":
      return "People";
    case "none":
      return "Not time-based";
    default:
      return "Project / phase rate";
  }
}

export const BUDGET_BY_LABELS: Record<BudgetBy, string> = {
  none: "No budget",
  project_hours: "Project hours",
  project_fees: "Project fees",
  task_hours: "Activity hours",
  task_fees: "Activity fees",
  person_hours: "Person hours",
};

/** The budget kinds set as one project-wide amount (the others are set per activity or person). */
export function isProjectLevelBudget(budgetBy: BudgetBy): budgetBy is "project_hours" | "project_fees" {
  return budgetBy === "project_hours" || budgetBy === "project_fees";
}

export function isHoursBudget(budgetBy: BudgetBy): boolean {
  return budgetBy === "project_hours" || budgetBy === "task_hours" || budgetBy === "person_hours";
}

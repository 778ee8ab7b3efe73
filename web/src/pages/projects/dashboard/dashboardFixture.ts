// A dashboard answer for component tests, small enough to read in a test.
import type { ProjectDashboard } from "../../../lib/projects/dashboardApi";
import type { Project } from "../../../lib/projects/project";
import { user } from "../../../test/fixtures";

export const PROJECT_ID = "33333333-3333-4333-8333-333333333333";

export function projectRecord(overrides: Partial<Project> = {}): Project {
  return {
    id: PROJECT_ID,
    orgId: "22222222-2222-4222-8222-222222222222",
    clientId: "c1",
    name: "Website redesign",
    code: "WEB",
    type: "tm",
    billBy: "project",
    hourlyRateMinor: 15000,
    feeMinor: null,
    budgetBy: "project_hours",
    budgetAmount: 36000,
    budgetIsMonthly: false,
    overBudgetPct: 80,
    startsOn: "2026-03-01",
    endsOn: null,
    notes: null,
    currencyOverride: null,
    effectiveCurrency: "AUD",
    isActive: true,
    archivedAt: null,
    viewerIsPm: false,
    ...overrides,
  };
}

export function entry(id: string, overrides: Record<string, unknown> = {}) {
  return {
    id,
    spentDate: "2026-03-03",
    userId: user.id,
    userName: "Ada Lane",
    phaseId: null,
    phaseName: null,
    taskId: "t1",
    taskName: "Design",
    workItemName: null,
    workItemWbsPath: null,
    seconds: 3600,
    invoiceId: null,
    notes: null,
    ...overrides,
  };
}

export function dashboardAnswer(overrides: Partial<ProjectDashboard> = {}, project: Partial<Project> = {}): ProjectDashboard {
  const entries = [entry("e1", { seconds: 8 * 3600 })];
  return {
    project: projectRecord(project),
    clientName: "Acme",
    totals: { totalSeconds: 8 * 3600, billableSeconds: 8 * 3600, invoicedSeconds: 0, uninvoicedSeconds: 8 * 3600, billableAmountMinor: 120000, uninvoicedAmountMinor: 120000, currency: "AUD" },
    expenses: { totalMinor: 0, billableMinor: 0, uninvoicedMinor: 0, count: 0, currency: "AUD" },
    budgetStatus: {
      budgetBy: "project_hours",
      budgetIsMonthly: false,
      overBudgetPct: 80,
      project: { budgetSeconds: 36000, spentSeconds: 28800, remainingSeconds: 7200, pctUsed: 80, isOverBudget: false, warnLevel: "amber", dataStatus: "complete" },
      assignments: [],
    },
    histogram: [
      { start: "2026-03-02", end: "2026-03-08", seconds: 8 * 3600, invoicedSeconds: 0, uninvoicedSeconds: 8 * 3600, entries },
      { start: "2026-03-09", end: "2026-03-15", seconds: 0, invoicedSeconds: 0, uninvoicedSeconds: 0, entries: [] },
    ],
    invoices: [],
    members: [{ userId: user.id, name: "Ada Lane", email: user.email, role: "admin", isProjectManager: false, last7Seconds: 8 * 3600, totalSeconds: 8 * 3600, budgetAmount: 40 * 3600, spentMinor: null }],
    phases: [],
    tasks: [{ id: "ta1", taskId: "t1", phaseId: null, phaseName: null, name: "Design", entryCount: 1, hoursSeconds: 8 * 3600 }],
    commercialBudgets: [],
    smartsheet: { discoveredFromSmartsheet: false, links: [] },
    ...overrides,
  };
}

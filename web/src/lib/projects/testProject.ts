// A full project record for tests, with only what a case cares about given.
import type { Project } from "./project";

export function testProject(overrides: Partial<Project> & Pick<Project, "id" | "name">): Project {
  return {
    orgId: "org-1",
    clientId: null,
    code: null,
    type: "tm",
    billBy: "project",
    hourlyRateMinor: null,
    feeMinor: null,
    budgetBy: "none",
    budgetAmount: null,
    budgetIsMonthly: false,
    overBudgetPct: null,
    startsOn: null,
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

// The project dashboard's Service calls: the project, its dashboard answer,
// project updates, commercial scopes and internal budgets.
import * as z from "zod/mini";
import { apiRequest, jsonBody } from "../api/client";
import { fullProjectSchema, type Project } from "./project";

const id = (projectId: string) => encodeURIComponent(projectId);
const nullableString = z.nullable(z.string());
const optionalString = z.optional(z.nullable(z.string()));
const optionalNumber = z.optional(z.nullable(z.number()));

export const budgetLineSchema = z.looseObject({
  budgetSeconds: optionalNumber,
  spentSeconds: optionalNumber,
  remainingSeconds: optionalNumber,
  budgetMinor: optionalNumber,
  spentMinor: optionalNumber,
  remainingMinor: optionalNumber,
  currency: optionalString,
  pctUsed: optionalNumber,
  isOverBudget: z.optional(z.nullable(z.boolean())),
  warnLevel: optionalString,
  dataStatus: optionalString,
  excludedCurrencies: z.optional(z.nullable(z.array(z.string()))),
  missingBillableRateCount: optionalNumber,
  missingBillableCurrencyCount: optionalNumber,
  taskId: optionalString,
  phaseId: optionalString,
});
export type DashboardBudgetLine = z.infer<typeof budgetLineSchema>;

export const budgetStatusSchema = z.looseObject({
  budgetBy: z.string(),
  budgetIsMonthly: z.optional(z.boolean()),
  overBudgetPct: optionalNumber,
  project: budgetLineSchema,
  assignments: z.array(budgetLineSchema),
});
export type DashboardBudgetStatus = z.infer<typeof budgetStatusSchema>;

export const histogramEntrySchema = z.looseObject({
  id: z.string(),
  spentDate: z.string(),
  userId: z.string(),
  userName: z.string(),
  phaseId: nullableString,
  phaseName: nullableString,
  taskId: nullableString,
  taskName: nullableString,
  workItemName: z.catch(nullableString, null),
  workItemWbsPath: z.catch(z.nullable(z.array(z.string())), null),
  seconds: z.number(),
  invoiceId: nullableString,
  notes: nullableString,
});

export const bucketSchema = z.looseObject({
  start: z.string(),
  end: z.string(),
  seconds: z.number(),
  invoicedSeconds: z.number(),
  uninvoicedSeconds: z.number(),
  entries: z.array(histogramEntrySchema),
});
export type HistogramBucket = z.infer<typeof bucketSchema>;

export const dashboardMemberSchema = z.looseObject({
  userId: z.string(),
  name: z.string(),
  email: optionalString,
  role: z.string(),
  isProjectManager: z.boolean(),
  last7Seconds: z.number(),
  totalSeconds: z.number(),
  budgetWindowSeconds: optionalNumber,
  budgetAmount: z.nullable(z.number()),
  spentMinor: z.catch(z.nullable(z.number()), null),
});
export type DashboardMember = z.infer<typeof dashboardMemberSchema>;

export const commercialBudgetSchema = z.looseObject({
  scopeId: z.string(),
  scopeName: z.string(),
  phaseId: nullableString,
  budgetId: nullableString,
  measure: nullableString,
  amount: z.nullable(z.number()),
  currency: nullableString,
  resetPeriod: nullableString,
  warningPercent: z.nullable(z.number()),
  usedAmount: z.nullable(z.number()),
  remainingAmount: z.nullable(z.number()),
  percentUsed: z.nullable(z.number()),
  state: nullableString,
});
export type CommercialBudget = z.infer<typeof commercialBudgetSchema>;

export const smartsheetPartSchema = z.looseObject({
  discoveredFromSmartsheet: z.boolean(),
  links: z.array(
    z.looseObject({
      kind: z.string(),
      sheetId: z.nullable(z.union([z.string(), z.number()])),
      sheetName: nullableString,
      region: nullableString,
      updatedAt: nullableString,
      url: nullableString,
    }),
  ),
});
export type SmartsheetPart = z.infer<typeof smartsheetPartSchema>;

export const dashboardSchema = z.looseObject({
  project: fullProjectSchema,
  clientName: nullableString,
  totals: z.looseObject({
    totalSeconds: z.number(),
    billableSeconds: z.number(),
    invoicedSeconds: z.number(),
    uninvoicedSeconds: z.number(),
    billableAmountMinor: z.nullable(z.number()),
    uninvoicedAmountMinor: z.nullable(z.number()),
    currency: nullableString,
  }),
  expenses: z.looseObject({
    totalMinor: z.nullable(z.number()),
    billableMinor: z.nullable(z.number()),
    uninvoicedMinor: z.nullable(z.number()),
    count: z.number(),
    currency: nullableString,
  }),
  budgetStatus: budgetStatusSchema,
  histogram: z.array(bucketSchema),
  invoices: z.array(
    z.looseObject({
      id: z.string(),
      invoiceNumber: nullableString,
      invoiceDate: nullableString,
      createdAt: nullableString,
      status: z.string(),
      projectAmountMinor: z.nullable(z.number()),
      totalMinor: z.nullable(z.number()),
      currency: nullableString,
    }),
  ),
  members: z.array(dashboardMemberSchema),
  phases: z.array(z.looseObject({ id: z.string(), name: nullableString, entryCount: z.number(), hoursSeconds: z.number() })),
  tasks: z.array(
    z.looseObject({
      id: z.string(),
      taskId: z.string(),
      phaseId: nullableString,
      phaseName: nullableString,
      name: z.string(),
      entryCount: z.number(),
      hoursSeconds: z.number(),
    }),
  ),
  commercialBudgets: z.array(commercialBudgetSchema),
  smartsheet: smartsheetPartSchema,
});
export type ProjectDashboard = z.infer<typeof dashboardSchema>;

export async function getProject(projectId: string): Promise<Project> {
  return fullProjectSchema.parse(await apiRequest(`/projects/${id(projectId)}`));
}

export async function getProjectDashboard(projectId: string): Promise<ProjectDashboard> {
  return dashboardSchema.parse(await apiRequest(`/projects/${id(projectId)}/dashboard`));
}

export async function getDashboardSmartsheet(projectId: string): Promise<SmartsheetPart> {
  return smartsheetPartSchema.parse(await apiRequest(`/projects/${id(projectId)}/dashboard/smartsheet`));
}

/** Fields of PATCH /projects/{id}; only those present are changed. */
export interface ProjectUpdate {
  name?: string;
  code?: string | null;
  type?: string;
  bill_by?: string;
  hourly_rate_minor?: number | null;
  fee_minor?: number | null;
  starts_on?: string | null;
  ends_on?: string | null;
  notes?: string | null;
  currency_override?: string | null;
  budget_by?: string;
  budget_amount?: number | null;
  budget_is_monthly?: boolean;
  over_budget_pct?: number | null;
}

export async function updateProject(projectId: string, update: ProjectUpdate): Promise<Project> {
  return fullProjectSchema.parse(await apiRequest(`/projects/${id(projectId)}`, { method: "PATCH", body: jsonBody(update) }));
}

export const commercialScopeSchema = z.looseObject({
  id: z.string(),
  projectId: z.string(),
  phaseId: nullableString,
  name: z.string(),
  scopeKind: z.string(),
  setupState: z.string(),
});
export type CommercialScope = z.infer<typeof commercialScopeSchema>;

export async function listCommercialScopes(projectId: string): Promise<CommercialScope[]> {
  return z.array(commercialScopeSchema).parse(await apiRequest(`/projects/${id(projectId)}/commercial-scopes`));
}

export const BUDGET_MEASURES = ["effort_hours", "labour_cost", "chargeable_value"] as const;
export type BudgetMeasure = (typeof BUDGET_MEASURES)[number];

export interface InternalBudgetBody {
  scopeId: string;
  measure: BudgetMeasure;
  amount: number;
  /** Null for hours; the project currency in capitals for money. */
  currency: string | null;
  warningPercent: number;
  resetPeriod: "none" | "monthly";
  effectiveFrom: string;
}

export async function saveInternalBudget(clientId: string, body: InternalBudgetBody): Promise<void> {
  await apiRequest(`/clients/${encodeURIComponent(clientId)}/internal-budgets`, { method: "POST", body: jsonBody(body) });
}

export async function archiveProject(projectId: string): Promise<void> {
  await apiRequest(`/projects/${id(projectId)}`, { method: "DELETE" });
}

export async function unarchiveProject(projectId: string): Promise<void> {
  await apiRequest(`/projects/${id(projectId)}/unarchive`, { method: "POST" });
}

// Invoice plans of a project's fixed fees: reading them, replacing one
// scope's plan and marking a planned part ready to invoice.
import * as z from "zod/mini";
import { apiRequest, jsonBody } from "../api/client";

const componentSchema = z.looseObject({
  id: z.string(),
  componentKind: z.string(),
  position: z.number(),
  label: z.string(),
  amountMinor: z.nullable(z.number()),
  dueOn: z.optional(z.nullable(z.string())),
  eligibilityState: z.string(),
});

const planSchema = z.looseObject({
  scopeId: z.string(),
  scopeName: z.string(),
  scopeKind: z.string(),
  fixedFeeMinor: z.nullable(z.number()),
  currency: z.optional(z.nullable(z.string())),
  invoiceBy: z.string(),
  termsVersion: z.number(),
  locked: z.boolean(),
  components: z.array(componentSchema),
});

export type InvoiceComponent = z.infer<typeof componentSchema>;
export type InvoicePlan = z.infer<typeof planSchema>;

export type InvoiceBy = "upfront" | "completion" | "milestones";

export interface MilestoneBody {
  label: string;
  amountMinor: number;
  dueOn: string | null;
}

export interface InvoicePlanBody {
  expectedTermsVersion: number;
  invoiceBy: InvoiceBy;
  milestones: MilestoneBody[];
}

export async function listInvoicePlans(projectId: string): Promise<InvoicePlan[]> {
  const reply = await apiRequest(`/projects/${encodeURIComponent(projectId)}/invoice-plans`);
  return z.array(planSchema).parse(reply);
}

/** Replaces the scope's plan; refused when the plan's terms moved on or part of it was invoiced. */
export async function saveInvoicePlan(clientId: string, scopeId: string, body: InvoicePlanBody): Promise<InvoicePlan> {
  const reply = await apiRequest(`/clients/${encodeURIComponent(clientId)}/commercial-scopes/${encodeURIComponent(scopeId)}/invoice-plan`, {
    method: "PUT",
    body: jsonBody(body),
  });
  return planSchema.parse(reply);
}

/** A planned milestone or completion becomes ready to invoice. */
export async function markComponentEligible(clientId: string, componentId: string): Promise<InvoiceComponent> {
  const reply = await apiRequest(`/clients/${encodeURIComponent(clientId)}/commercial-invoice-components/${encodeURIComponent(componentId)}`, {
    method: "PATCH",
    body: jsonBody({ eligibilityState: "eligible" }),
  });
  return componentSchema.parse(reply);
}

// The people of the organisation and their cost-rate history, one function
// per Service call, replies checked here.
import * as z from "zod/mini";
import { apiRequest, jsonBody } from "../api/client";
import { ORG_ROLES, type OrgRole } from "../types";

const optionalMinor = z.optional(z.nullable(z.number()));

export const MEMBER_STATUSES = ["active", "inactive"] as const;
export type MemberStatus = (typeof MEMBER_STATUSES)[number];

export const memberSchema = z.looseObject({
  id: z.string(),
  name: z.string(),
  // Left out for viewers who may not see addresses.
  email: z.optional(z.nullable(z.string())),
  role: z.enum(ORG_ROLES),
  status: z.enum(MEMBER_STATUSES),
  defaultBillableRateMinor: optionalMinor,
  costRateMinor: optionalMinor,
  isContractor: z.optional(z.boolean()),
  weeklyCapacitySeconds: z.optional(z.nullable(z.number())),
});
export type Member = z.infer<typeof memberSchema>;

export const costRateSchema = z.looseObject({
  id: z.string(),
  effectiveFrom: z.pipe(z.string(), z.transform((value) => value.slice(0, 10))),
  // Null from the day a person's cost rate was cleared.
  costRateMinor: z.nullable(z.number()),
});
export type CostRate = z.output<typeof costRateSchema>;

export async function listMembers(status?: MemberStatus): Promise<Member[]> {
  const query = status ? `?status=${encodeURIComponent(status)}` : "";
  return z.array(memberSchema).parse(await apiRequest(`/members${query}`));
}

export interface NewMemberBody {
  name: string;
  email: string;
  role: OrgRole;
  timezone: string;
  weekly_capacity_seconds: number;
  is_contractor: boolean;
  default_billable_rate_minor: number | null;
  cost_rate_minor: number | null;
  has_access_to_all_future_projects: boolean;
}

export async function addMember(body: NewMemberBody): Promise<void> {
  await apiRequest("/members", { method: "POST", body: jsonBody(body) });
}

export interface MemberPatch {
  default_billable_rate_minor?: number | null;
  cost_rate_minor?: number | null;
  role?: OrgRole;
  status?: MemberStatus;
  is_contractor?: boolean;
}

export async function updateMember(id: string, patch: MemberPatch): Promise<void> {
  await apiRequest(`/members/${encodeURIComponent(id)}`, { method: "PATCH", body: jsonBody(patch) });
}

export async function listCostRates(memberId: string): Promise<CostRate[]> {
  return z.array(costRateSchema).parse(await apiRequest(`/members/${encodeURIComponent(memberId)}/cost-rates`));
}

export async function scheduleCostRate(memberId: string, body: { effective_from: string; cost_rate_minor: number }): Promise<void> {
  await apiRequest(`/members/${encodeURIComponent(memberId)}/cost-rates`, { method: "POST", body: jsonBody(body) });
}

export async function deleteCostRate(memberId: string, rateId: string): Promise<void> {
  await apiRequest(`/members/${encodeURIComponent(memberId)}/cost-rates/${encodeURIComponent(rateId)}`, { method: "DELETE" });
}

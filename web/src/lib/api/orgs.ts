import * as z from "zod/mini";
import { weekdaySchema } from "../types";
import { apiRequest, jsonBody } from "./client";

// Feature settings and organisation settings drive which routes and fields
// exist, so replies are checked here rather than trusted by every page.

export const featureStateSchema = z.object({
  enabled: z.boolean(),
  visible: z.boolean(),
  orgEnabled: z.boolean(),
  blockedBy: z.array(z.string()),
});
export type FeatureState = z.infer<typeof featureStateSchema>;

export const featureSettingsSchema = z.object({
  definitions: z.array(
    z.object({ key: z.string(), label: z.string(), category: z.string(), description: z.string() }),
  ),
  states: z.record(z.string(), featureStateSchema),
});
export type FeatureSettings = z.infer<typeof featureSettingsSchema>;

const nullableString = z.optional(z.nullable(z.string()));

export const orgSettingsSchema = z.looseObject({
  name: z.string(),
  timezone: z.string(),
  weekStartDay: weekdaySchema,
  defaultCurrency: z.string(),
  activeCurrencies: z.array(z.string()),
  currencyManagementEnabled: z.boolean(),
  defaultCapacitySeconds: z.optional(z.nullable(z.number())),
  defaultHourlyRateMinor: z.optional(z.nullable(z.number())),
  timerMode: nullableString,
  gamificationEnabled: z.optional(z.boolean()),
  onboardingCompletedAt: nullableString,
  onboardingSkippedAt: nullableString,
  proposalBusinessName: nullableString,
  proposalLogoDataUrl: nullableString,
  proposalLabel: nullableString,
  proposalAccentColor: nullableString,
  proposalAddress: nullableString,
  proposalEmail: nullableString,
  proposalPhone: nullableString,
  proposalWebsite: nullableString,
  proposalFooter: nullableString,
  proposalDefaultTerms: nullableString,
});
export type OrgSettings = z.infer<typeof orgSettingsSchema>;

export async function getOrgFeatures(): Promise<FeatureSettings> {
  return featureSettingsSchema.parse(await apiRequest("/orgs/me/features"));
}

export async function updateOrgFeatures(features: Record<string, boolean>): Promise<FeatureSettings> {
  const reply = await apiRequest("/orgs/me/features", { method: "PATCH", body: jsonBody({ features }) });
  return featureSettingsSchema.parse(reply);
}

export async function getOrgSettings(): Promise<OrgSettings> {
  return orgSettingsSchema.parse(await apiRequest("/orgs/me"));
}

export interface OrgSettingsPatch {
  default_hourly_rate_minor?: number | null;
  gamification_enabled?: boolean;
  proposal_business_name?: string | null;
  proposal_logo_data_url?: string | null;
  proposal_label?: string | null;
  proposal_accent_color?: string | null;
  proposal_address?: string | null;
  proposal_email?: string | null;
  proposal_phone?: string | null;
  proposal_website?: string | null;
  proposal_footer?: string | null;
  proposal_default_terms?: string | null;
}

export async function updateOrgSettings(patch: OrgSettingsPatch): Promise<OrgSettings> {
  return orgSettingsSchema.parse(await apiRequest("/orgs/me", { method: "PATCH", body: jsonBody(patch) }));
}

export async function updateOrgCurrencies(currencies: string[], defaultCurrency: string | null): Promise<OrgSettings> {
  const reply = await apiRequest("/orgs/me/currencies", {
    method: "PUT",
    body: jsonBody({ currencies, defaultCurrency }),
  });
  return orgSettingsSchema.parse(reply);
}

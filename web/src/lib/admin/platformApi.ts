// The platform console's calls: runtime parameters, any organisation's
// feature switches, and the platform administrators.
import * as z from "zod/mini";
import { apiRequest, jsonBody } from "../api/client";
import { featureSettingsSchema, type FeatureSettings } from "../api/orgs";

const parameterSchema = z.object({
  name: z.string(),
  // Secure values are never sent: the Service answers null for them.
  value: z.nullable(z.string()),
  type: z.string(),
});
export type RuntimeParameter = z.infer<typeof parameterSchema>;

const orgRowSchema = z.object({ orgId: z.string(), name: z.string(), createdAt: z.string() });
export type PlatformOrg = z.infer<typeof orgRowSchema>;

const adminSchema = z.object({ id: z.string(), email: z.string() });
export type PlatformAdmin = z.infer<typeof adminSchema>;

/** A list sent bare or inside an object under one name. */
function parseList<T extends z.ZodMiniType>(item: T, key: string, reply: unknown): z.infer<T>[] {
  const list = Array.isArray(reply) ? reply : (reply as Record<string, unknown> | null)?.[key];
  return z.array(item).parse(list);
}

export async function listRuntimeParameters(): Promise<RuntimeParameter[]> {
  return parseList(parameterSchema, "parameters", await apiRequest("/platform/ssm-parameters"));
}

export async function saveRuntimeParameter(parameter: { name: string; value: string; type: string }): Promise<RuntimeParameter> {
  return parameterSchema.parse(await apiRequest("/platform/ssm-parameters", { method: "PUT", body: jsonBody(parameter) }));
}

export async function listPlatformOrgs(): Promise<PlatformOrg[]> {
  return parseList(orgRowSchema, "orgs", await apiRequest("/platform/orgs"));
}

export async function getPlatformOrgFeatures(orgId: string): Promise<FeatureSettings> {
  return featureSettingsSchema.parse(await apiRequest(`/platform/orgs/${encodeURIComponent(orgId)}/features`));
}

export async function setPlatformOrgFeature(orgId: string, key: string, on: boolean): Promise<FeatureSettings> {
  const reply = await apiRequest(`/platform/orgs/${encodeURIComponent(orgId)}/features`, {
    method: "PATCH",
    body: jsonBody({ features: { [key]: on } }),
  });
  return featureSettingsSchema.parse(reply);
}

export async function listPlatformAdmins(): Promise<PlatformAdmin[]> {
  return parseList(adminSchema, "admins", await apiRequest("/platform/admins"));
}

export async function addPlatformAdmin(email: string): Promise<void> {
  await apiRequest("/platform/admins", { method: "POST", body: jsonBody({ email }) });
}

export async function removePlatformAdmin(id: string): Promise<void> {
  await apiRequest(`/platform/admins/${encodeURIComponent(id)}`, { method: "DELETE" });
}

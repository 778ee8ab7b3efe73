// The setup guide's calls. Each successful one changes the organisation
// record, so the shared copy is dropped and read again by whoever needs it;
// a saved name and week start also go into the stored session.
import * as z from "zod/mini";
import { apiRequest, jsonBody } from "../api/client";
import { orgSettingsSchema, type OrgSettings } from "../api/orgs";
import { resetOrgSettingsCache } from "../org/orgSettingsCache";
import { updateSessionOrg } from "../session/session";
import type { ProjectTemplateRow, UserTemplateRow } from "./templateRows";

export const TIMER_MODES = ["duration", "clock"] as const;
export type TimerMode = (typeof TIMER_MODES)[number];

export interface OnboardingDefaults {
  timezone: string;
  weekStartDay: number;
  defaultCapacitySeconds: number;
  timerMode: TimerMode;
  defaultCurrency?: string;
}

export type OnboardingPreferences = { name: string } | OnboardingDefaults;

async function changed<T>(call: Promise<T>): Promise<T> {
  const result = await call;
  resetOrgSettingsCache();
  return result;
}

export async function saveOnboardingPreferences(preferences: OnboardingPreferences): Promise<OrgSettings> {
  const reply = orgSettingsSchema.parse(
    await changed(apiRequest("/orgs/me/onboarding/preferences", { method: "PATCH", body: jsonBody(preferences) })),
  );
  updateSessionOrg({ name: reply.name, weekStartDay: reply.weekStartDay });
  return reply;
}

export async function skipOnboarding(): Promise<void> {
  await changed(apiRequest("/orgs/me/onboarding/skip", { method: "POST", body: jsonBody({}) }));
}

export type FinishMethod = "harvest" | "manual";

export async function completeOnboarding(setupMethod: FinishMethod): Promise<void> {
  await changed(apiRequest("/orgs/me/onboarding/complete", { method: "POST", body: jsonBody({ setupMethod }) }));
}

const importResultSchema = z.object({
  projectsImported: z.number(),
  usersImported: z.number(),
  projectsExisting: z.number(),
  usersExisting: z.number(),
});
export type TemplateImportResult = z.infer<typeof importResultSchema>;

/** Imports the rows; the Service finishes setup with the same write. */
export async function importTemplates(projects: ProjectTemplateRow[], users: UserTemplateRow[]): Promise<TemplateImportResult> {
  const reply = await changed(
    apiRequest("/orgs/me/onboarding/template-import", { method: "POST", body: jsonBody({ projects, users }) }),
  );
  return importResultSchema.parse(reply);
}

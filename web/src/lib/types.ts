// Records shared by every page. Units: durations are integer seconds, money
// is integer minor units beside a three-letter code, calendar dates are ISO
// dates, instants ISO 8601, weekdays 1 (Monday) to 7 (Sunday).
import * as z from "zod/mini";

export const ORG_ROLES = ["admin", "manager", "member"] as const;
export type OrgRole = (typeof ORG_ROLES)[number];

export function isManagerRole(role: OrgRole | undefined): boolean {
  return role === "admin" || role === "manager";
}

export const sessionUserSchema = z.object({
  id: z.string(),
  name: z.string(),
  email: z.string(),
});
export type SessionUser = z.infer<typeof sessionUserSchema>;

export const weekdaySchema = z.number().check(z.int(), z.gte(1), z.lte(7));

export const sessionOrgSchema = z.object({
  id: z.string(),
  name: z.string(),
  role: z.enum(ORG_ROLES),
  weekStartDay: z.optional(weekdaySchema),
});
export type SessionOrg = z.infer<typeof sessionOrgSchema>;

export interface Session {
  accessToken: string;
  user: SessionUser;
  org: SessionOrg;
}

/** Smartsheet regions the product knows, in display order. */
export const SMARTSHEET_REGIONS = [
  { id: "us", label: "US" },
  { id: "eu", label: "EU" },
  { id: "au", label: "AU" },
] as const;
export type SmartsheetRegion = (typeof SMARTSHEET_REGIONS)[number]["id"];

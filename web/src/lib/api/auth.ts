import * as z from "zod/mini";
import { clearSession, getSession, onSessionCleared } from "../session/session";
import { SMARTSHEET_REGIONS, type SmartsheetRegion } from "../types";
import { apiRequest, publicRequest } from "./client";

/** Ends the session locally whatever the Service says; the caller then goes to "/login". */
export async function signOut(): Promise<void> {
  if (getSession()) {
    try {
      await apiRequest("/auth/logout", { method: "POST" });
    } catch {
      // The local session ends regardless.
    }
  }
  clearSession();
}

export interface Me {
  isPlatformAdmin: boolean;
}

const meSchema = z.looseObject({ isPlatformAdmin: z.optional(z.nullable(z.boolean())) });

let pendingMe: Promise<Me> | undefined;
onSessionCleared(() => {
  pendingMe = undefined;
});

export function getMe(): Promise<Me> {
  if (pendingMe) return pendingMe;
  const call = apiRequest("/auth/me").then((reply) => {
    const parsed = meSchema.safeParse(reply);
    return { isPlatformAdmin: parsed.success ? parsed.data.isPlatformAdmin === true : false };
  });
  pendingMe = call;
  call.catch(() => {
    if (pendingMe === call) pendingMe = undefined;
  });
  return call;
}

export interface SignedInApp {
  id: string;
  client: string;
  deviceName: string | null;
  createdAt: string;
  /** When the app last renewed its session; older Services leave it out. */
  lastUsedAt: string | null;
}

const sessionsReplySchema = z.looseObject({
  sessions: z.array(
    z.looseObject({
      id: z.string(),
      client: z.string(),
      deviceName: z.optional(z.nullable(z.string())),
      createdAt: z.string(),
      lastUsedAt: z.optional(z.nullable(z.string())),
    }),
  ),
});

export async function listSignedInApps(): Promise<SignedInApp[]> {
  const reply = sessionsReplySchema.parse(await apiRequest("/auth/sessions"));
  return reply.sessions.map((s) => ({
    id: s.id,
    client: s.client,
    deviceName: s.deviceName ?? null,
    createdAt: s.createdAt,
    lastUsedAt: s.lastUsedAt ?? null,
  }));
}

export async function revokeSignedInApp(id: string): Promise<void> {
  await apiRequest(`/auth/sessions/${encodeURIComponent(id)}`, { method: "DELETE" });
}

export interface AuthAvailability {
  selfServeSignupEnabled: boolean;
  smartsheetRegions: SmartsheetRegion[];
}

export const DEFAULT_AUTH_AVAILABILITY: AuthAvailability = { selfServeSignupEnabled: false, smartsheetRegions: [] };

const availabilitySchema = z.object({
  selfServeSignupEnabled: z.boolean(),
  smartsheetRegions: z.array(z.enum(SMARTSHEET_REGIONS.map((r) => r.id) as [SmartsheetRegion, ...SmartsheetRegion[]])),
});

/** Sent without a token; anything unexpected means sign-up off and no regions. */
export async function getAuthAvailability(): Promise<AuthAvailability> {
  try {
    const parsed = availabilitySchema.safeParse(await publicRequest("/auth/availability"));
    return parsed.success ? parsed.data : DEFAULT_AUTH_AVAILABILITY;
  } catch {
    return DEFAULT_AUTH_AVAILABILITY;
  }
}

import { saveSession } from "../lib/session/session";
import type { SessionOrg, SessionUser } from "../lib/types";

export const user: SessionUser = { id: "11111111-1111-4111-8111-111111111111", name: "Ada Lane", email: "ada@example.com" };
export const org: SessionOrg = { id: "22222222-2222-4222-8222-222222222222", name: "Lane & Co", role: "admin", weekStartDay: 1 };

export function signIn(accessToken = "token-1", overrides: Partial<SessionOrg> = {}): void {
  saveSession({ access_token: accessToken, user, org: { ...org, ...overrides } });
}

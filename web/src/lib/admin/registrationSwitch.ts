// The deployment's sign-up switch as the console shows and writes it. The
// parameter is plain text edited by hand too, so only an unmistakable "true"
// (any case, any surrounding spaces) or "1" counts as open.
import type { RuntimeParameter } from "./platformApi";

export const SIGNUP_PARAMETER = "/orvane/auth/self-serve-signup-enabled";

export function isRegistrationOpen(value: string | null | undefined): boolean {
  const word = (value ?? "").trim().toLowerCase();
  return word === "true" || word === "1";
}

/** The list with the parameter replaced, or added in name order when it was missing. */
export function withParameter(list: RuntimeParameter[], saved: RuntimeParameter): RuntimeParameter[] {
  if (list.some((p) => p.name === saved.name)) return list.map((p) => (p.name === saved.name ? saved : p));
  return [...list, saved].sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
}

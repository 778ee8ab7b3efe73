// The checks and bodies of the activity and entry-type forms.
import { readRateMinor } from "../admin/amounts";
import { formatMoney, formatPlainAmount } from "../format/money";
import type { OrgRole } from "../types";
import type { EntryTypeBody, NewTaskBody } from "./api";

/** Only administrators and managers change the work structure. */
export function canManageActivities(role: OrgRole | undefined): boolean {
  return role === "admin" || role === "manager";
}

export interface NewActivityDraft {
  name: string;
  rate: string;
  entryTypeId: string;
  phaseIds: string[];
}

export type Checked<T> = { body: T } | { error: string };

export function newActivityBody(draft: NewActivityDraft): Checked<NewTaskBody> {
  const name = draft.name.trim();
  if (!name) return { error: "Activity name required" };
  if (!draft.entryTypeId) return { error: "Entry type required" };
  const rate = readRateMinor(draft.rate);
  if ("invalid" in rate) return { error: "Enter a non-negative default rate" };
  return { body: { name, entry_type_id: draft.entryTypeId, default_hourly_rate_minor: rate.value, phase_ids: draft.phaseIds } };
}

/** A row's typed default rate: blank clears it. */
export function rowRateMinor(text: string, activityName: string): Checked<number | null> {
  const rate = readRateMinor(text);
  return "invalid" in rate ? { error: `Enter a non-negative default rate for ${activityName}` } : { body: rate.value };
}

export function rateFieldPlaceholder(currency: string | undefined): string {
  return currency ? `0.00 ${currency}` : "0.00";
}

/** A default rate as text: money in the organisation's currency when known. */
export function rateText(minor: number | null, currency: string | undefined): string {
  if (minor === null) return "—";
  return currency ? formatMoney(minor, currency) : formatPlainAmount(minor);
}

export const NEW_ENTRY_TYPE_FLAGS = { billable: false, paid: true, productive: true } as const;

export function entryTypeBody(name: string, flags: Omit<EntryTypeBody, "name">): Checked<EntryTypeBody> {
  const trimmed = name.trim();
  return trimmed ? { body: { name: trimmed, ...flags } } : { error: "Entry type name required" };
}

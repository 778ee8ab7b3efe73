// How entry types and the flags activities inherit from them read on screen.
import type { Activity, EntryType } from "./model";

export interface Flags {
  billable: boolean;
  paid: boolean;
  productive: boolean;
}

export const SEPARATOR = " · ";
export const LEGACY_DEFAULT_LABEL = "Legacy default";
export const DEFAULT_ENTRY_TYPE_KEY = "billable_work";

function summary({ billable, paid, productive }: Flags, excluded: string): string {
  return [billable ? "Billable" : "Non-billable", paid ? "Paid" : "Unpaid", productive ? "Productive" : excluded].join(SEPARATOR);
}

/** An entry type's flags in full, as the entry-type pickers and card read. */
export function entryTypeSummary(flags: Flags): string {
  return summary(flags, "Excluded from productive time");
}

/**
 * An activity's inherited flags as its table row reads them. One without an
 * entry type still counts as paid and productive; only its legacy billable
 * default decides.
 */
export function activityFlagSummary(activity: Activity): string {
  if (!activity.entryTypeId) return summary({ billable: activity.defaultBillable, paid: true, productive: true }, "Excluded");
  return summary(
    { billable: activity.entryTypeBillable, paid: activity.entryTypePaid, productive: activity.entryTypeProductive },
    "Excluded",
  );
}

/** The entry type named on an archived activity's row. */
export function archivedActivityEntryTypeName(activity: Activity): string {
  return activity.entryTypeName ?? (activity.defaultBillable ? "Billable work" : "Internal work");
}

export interface EntryTypeOption {
  id: string;
  label: string;
}

/**
 * The choices of an activity's entry-type picker: the types still in use,
 * plus the activity's own type when that one has been archived, so the
 * picker never shows a value it does not offer.
 */
export function entryTypeOptionsFor(types: readonly EntryType[], currentId: string | null): EntryTypeOption[] {
  return types
    .filter((t) => !t.archivedAt || t.id === currentId)
    .map((t) => ({ id: t.id, label: t.archivedAt ? `${t.name} (archived)` : t.name }));
}

/** The type a new activity starts with: billable work when it is still in use, else the first type in use. */
export function defaultEntryTypeId(types: readonly EntryType[]): string | undefined {
  const usable = types.filter((t) => !t.archivedAt);
  return (usable.find((t) => t.systemKey === DEFAULT_ENTRY_TYPE_KEY) ?? usable[0])?.id;
}

/** The activity as it reads once given `type`, before the Service confirms it. */
export function withEntryType(activity: Activity, type: EntryType | undefined): Activity {
  if (!type) return activity;
  return {
    ...activity,
    entryTypeId: type.id,
    entryTypeName: type.name,
    entryTypeBillable: type.billable,
    entryTypePaid: type.paid,
    entryTypeProductive: type.productive,
  };
}

// The activity and entry-type records as the Service sends them, checked at
// the boundary so the page works with one settled shape.
import * as z from "zod/mini";

const optionalNullableString = z.optional(z.nullable(z.string()));

export const LIST_STATUSES = ["active", "archived", "all"] as const;
export type ListStatus = (typeof LIST_STATUSES)[number];

const taskWire = z.looseObject({
  id: z.string(),
  name: z.string(),
  isDefault: z.optional(z.boolean()),
  defaultBillable: z.optional(z.boolean()),
  // Left out for people who may not see rates.
  defaultHourlyRateMinor: z.optional(z.nullable(z.number())),
  entryTypeId: optionalNullableString,
  entryTypeName: optionalNullableString,
  entryTypeBillable: z.optional(z.boolean()),
  entryTypePaid: z.optional(z.boolean()),
  entryTypeProductive: z.optional(z.boolean()),
  phaseIds: z.optional(z.nullable(z.array(z.string()))),
  // The older single-phase form, read only when the list is absent.
  phaseId: optionalNullableString,
  phaseNames: z.optional(z.nullable(z.array(z.string()))),
  archivedAt: optionalNullableString,
});

export interface Activity {
  id: string;
  name: string;
  isDefault: boolean;
  defaultBillable: boolean;
  defaultHourlyRateMinor: number | null;
  entryTypeId: string | null;
  entryTypeName: string | null;
  entryTypeBillable: boolean;
  entryTypePaid: boolean;
  entryTypeProductive: boolean;
  /** Empty: available for any phase. */
  phaseIds: string[];
  phaseNames: string[];
  archivedAt: string | null;
}

export const activitySchema = z.pipe(
  taskWire,
  z.transform((t): Activity => {
    const defaultBillable = t.defaultBillable ?? true;
    return {
      id: t.id,
      name: t.name,
      isDefault: t.isDefault ?? false,
      defaultBillable,
      defaultHourlyRateMinor: t.defaultHourlyRateMinor ?? null,
      entryTypeId: t.entryTypeId ?? null,
      entryTypeName: t.entryTypeName ?? null,
      entryTypeBillable: t.entryTypeBillable ?? defaultBillable,
      entryTypePaid: t.entryTypePaid ?? true,
      entryTypeProductive: t.entryTypeProductive ?? true,
      phaseIds: t.phaseIds ?? (t.phaseId ? [t.phaseId] : []),
      phaseNames: t.phaseNames ?? [],
      archivedAt: t.archivedAt ?? null,
    };
  }),
);

export const entryTypeSchema = z.looseObject({
  id: z.string(),
  name: z.string(),
  billable: z.boolean(),
  paid: z.boolean(),
  productive: z.boolean(),
  systemKey: optionalNullableString,
  archivedAt: optionalNullableString,
});
export type EntryType = z.infer<typeof entryTypeSchema>;

/** A phase that an activity can be limited to. */
export const phaseOptionSchema = z.looseObject({
  id: z.string(),
  name: z.string(),
  sortOrder: z.optional(z.number()),
});
export type PhaseOption = z.infer<typeof phaseOptionSchema>;

export const isArchived = (record: { archivedAt?: string | null }): boolean => !!record.archivedAt;

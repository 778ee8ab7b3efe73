// Records of time tracking as the Service answers them. Replies are checked
// here so that screens can rely on the fields they read; members the client
// does not read pass through untouched.
import * as z from "zod/mini";


const optionalNullableString = z.optional(z.nullable(z.string()));
const seconds = z.number().check(z.gte(0));

export const timeEntrySchema = z.looseObject({
  id: z.string(),
  userId: z.string(),
  projectId: z.string(),
  phaseId: optionalNullableString,
  taskId: z.string(),
  workItemId: optionalNullableString,
  workItemName: optionalNullableString,
  spentDate: z.string(),
  hoursSeconds: seconds,
  notes: optionalNullableString,
  billable: z.boolean(),
  productive: z.optional(z.boolean()),
  paid: z.optional(z.boolean()),
  isRunning: z.boolean(),
  timerStartedAt: optionalNullableString,
  startedTime: optionalNullableString,
  endedTime: optionalNullableString,
  invoiceId: optionalNullableString,
  createdAt: z.optional(z.string()),
});
export type TimeEntry = z.infer<typeof timeEntrySchema>;

export const workItemSchema = z.looseObject({
  id: z.string(),
  projectId: z.string(),
  phaseId: optionalNullableString,
  taskTypeId: optionalNullableString,
  name: z.string(),
  wbsPath: z.optional(z.nullable(z.array(z.string()))),
  rowNumber: z.optional(z.nullable(z.number())),
  budgetHoursSeconds: z.optional(z.nullable(z.number())),
  loggedSeconds: z.optional(z.number()),
  archivedAt: optionalNullableString,
});
export type WorkItem = z.infer<typeof workItemSchema>;

export const myWorkItemSchema = z.looseObject({
  key: z.string(),
  label: z.string(),
  projectId: optionalNullableString,
  projectName: optionalNullableString,
  phaseId: optionalNullableString,
  taskId: optionalNullableString,
  workItemId: optionalNullableString,
  notes: optionalNullableString,
  dueDate: optionalNullableString,
  unavailableReason: optionalNullableString,
});
export type MyWorkItem = z.infer<typeof myWorkItemSchema>;

export const myWorkReportSchema = z.looseObject({
  configured: z.boolean(),
  reportName: optionalNullableString,
  items: z.array(myWorkItemSchema),
});
export type MyWorkReport = z.infer<typeof myWorkReportSchema>;

export const favouriteSchema = z.looseObject({
  id: z.string(),
  projectId: z.string(),
  projectName: z.string(),
  phaseId: optionalNullableString,
  phaseName: optionalNullableString,
  taskId: z.string(),
  taskName: z.string(),
  billable: z.boolean(),
  defaultDurationSeconds: z.optional(z.nullable(z.number())),
  notes: optionalNullableString,
  label: z.string(),
  sortOrder: z.number(),
  unavailableReason: optionalNullableString,
});
export type Favourite = z.infer<typeof favouriteSchema>;

export const recentEntrySchema = z.looseObject({
  projectId: z.string(),
  projectName: z.string(),
  phaseId: optionalNullableString,
  phaseName: optionalNullableString,
  taskId: z.string(),
  taskName: z.string(),
  billable: z.boolean(),
});
export type RecentEntry = z.infer<typeof recentEntrySchema>;

/** Missing numbers count as 0: the companion must never show NaN. */
const zeroIfMissing = z.pipe(
  z.optional(z.nullable(z.number())),
  z.transform((value) => (typeof value === "number" && Number.isFinite(value) ? value : 0)),
);

export const dailyProgressSchema = z.looseObject({
  gamificationEnabled: z.optional(z.boolean()),
  hasManualTargets: z.optional(z.boolean()),
  totalTargetSeconds: zeroIfMissing,
  totalLoggedSeconds: zeroIfMissing,
  billableTargetSeconds: zeroIfMissing,
  billableLoggedSeconds: zeroIfMissing,
  totalFraction: zeroIfMissing,
  billableFraction: zeroIfMissing,
  currentStreakDays: zeroIfMissing,
});
export type DailyProgress = z.output<typeof dailyProgressSchema>;

export const WEEKDAY_KEYS = ["mon", "tue", "wed", "thu", "fri", "sat", "sun"] as const;
export type WeekdayKey = (typeof WEEKDAY_KEYS)[number];
export const WEEKDAY_LABELS: Record<WeekdayKey, string> = {
  mon: "Mon",
  tue: "Tue",
  wed: "Wed",
  thu: "Thu",
  fri: "Fri",
  sat: "Sat",
  sun: "Sun",
};

const scheduleShape: Record<string, z.ZodMiniType> = { effectiveFrom: z.string(), id: z.optional(z.string()) };
for (const day of WEEKDAY_KEYS) {
  scheduleShape[`${day}TotalSeconds`] = z.number();
  scheduleShape[`${day}BillableSeconds`] = z.number();
}
export type TargetSeconds = { [K in `${WeekdayKey}${"Total" | "Billable"}Seconds`]: number };
export type DailyTargetSchedule = TargetSeconds & { id?: string; effectiveFrom: string };
export const dailyTargetScheduleSchema = z.looseObject(scheduleShape) as unknown as z.ZodMiniType<DailyTargetSchedule>;

/** The date that marks the schedule derived from a person's weekly capacity. */
export const DERIVED_SCHEDULE_DATE = "1900-01-01";

export const PET_SPECIES = [
  { id: "staffy", defaultName: "Buster", label: "Staffy" },
  { id: "greyhound", defaultName: "Holly", label: "Greyhound" },
  { id: "cat", defaultName: "Penny", label: "Cat" },
  { id: "galah", defaultName: "Crunchie", label: "Galah" },
  { id: "clownfish", defaultName: "Bubbles", label: "Clownfish" },
  { id: "horse", defaultName: "Missy", label: "Horse" },
] as const;
export type PetSpecies = (typeof PET_SPECIES)[number]["id"];

export const gamePrefsSchema = z.looseObject({
  enabled: z.boolean(),
  petType: optionalNullableString,
  petName: optionalNullableString,
});
export type GamePrefs = z.infer<typeof gamePrefsSchema>;



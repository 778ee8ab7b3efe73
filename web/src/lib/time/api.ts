// Service calls of time tracking: entries and timers, favourites and
// recents, daily targets and progress, the companion's game preferences.
// Calls that change entries or the timer go through requestAndNotify so every
// open view reloads.
import * as z from "zod/mini";
import { apiRequest, jsonBody, requestAndNotify } from "../api/client";
import { newIdempotencyKey } from "../idempotency";
import {
  dailyProgressSchema,
  dailyTargetScheduleSchema,
  favouriteSchema,
  gamePrefsSchema,
  myWorkReportSchema,
  recentEntrySchema,
  timeEntrySchema,
  workItemSchema,
  type DailyProgress,
  type DailyTargetSchedule,
  type Favourite,
  type GamePrefs,
  type MyWorkReport,
  type RecentEntry,
  type TimeEntry,
  type WorkItem,
} from "./model";
import type { TargetPayload } from "./targets";

function query(params: Record<string, string | undefined>): string {
  const search = new URLSearchParams();
  for (const [key, value] of Object.entries(params)) if (value !== undefined && value !== "") search.set(key, value);
  const text = search.toString();
  return text ? `?${text}` : "";
}

// ---- Entries and timers ------------------------------------------------------

export interface TimeEntryQuery {
  from?: string;
  to?: string;
  user_id?: string;
  project_id?: string;
}

export async function listTimeEntries(filter: TimeEntryQuery = {}): Promise<TimeEntry[]> {
  return z.array(timeEntrySchema).parse(await apiRequest(`/time-entries${query({ ...filter })}`));
}

export interface NewTimeEntry {
  project_id: string;
  task_id: string;
  phase_id: string | null;
  work_item_id: string | null;
  spent_date: string;
  hours_seconds: number;
  notes: string | null;
  idempotency_key?: string;
}

export async function createTimeEntry(entry: NewTimeEntry): Promise<TimeEntry> {
  const body = { ...entry, idempotency_key: entry.idempotency_key ?? newIdempotencyKey() };
  return timeEntrySchema.parse(await requestAndNotify("/time-entries", { method: "POST", body: jsonBody(body) }));
}

export interface TimeEntryPatch {
  hours_seconds?: number;
  notes?: string | null;
  spent_date?: string;
}

export async function updateTimeEntry(id: string, patch: TimeEntryPatch): Promise<TimeEntry> {
  const reply = await requestAndNotify(`/time-entries/${encodeURIComponent(id)}`, { method: "PATCH", body: jsonBody(patch) });
  return timeEntrySchema.parse(reply);
}

export async function deleteTimeEntry(id: string): Promise<void> {
  await requestAndNotify(`/time-entries/${encodeURIComponent(id)}`, { method: "DELETE" });
}

export interface TimerStart {
  project_id: string;
  task_id: string;
  phase_id: string | null;
  work_item_id?: string | null;
  spent_date: string;
  notes: string | null;
  billable?: boolean;
  /** Initial elapsed time. */
  hours_seconds?: number;
}

export async function startTimer(start: TimerStart): Promise<TimeEntry> {
  const reply = await requestAndNotify("/time-entries/timer/start", { method: "POST", body: jsonBody(start) });
  return timeEntrySchema.parse(reply);
}

export async function stopTimer(): Promise<TimeEntry> {
  return timeEntrySchema.parse(await requestAndNotify("/time-entries/timer/stop", { method: "POST", body: "{}" }));
}

export async function getCurrentTimer(): Promise<TimeEntry | null> {
  return z.nullable(timeEntrySchema).parse(await apiRequest("/time-entries/timer/current"));
}

export async function listRecentEntries(): Promise<RecentEntry[]> {
  return z.array(recentEntrySchema).parse(await apiRequest("/time-entries/recent"));
}

export async function listWorkItems(projectId?: string): Promise<WorkItem[]> {
  return z.array(workItemSchema).parse(await apiRequest(`/work-items${query({ project_id: projectId })}`));
}

export async function getMyWorkReportItems(): Promise<MyWorkReport> {
  return myWorkReportSchema.parse(await apiRequest("/smartsheet/my-work-report/items"));
}

// ---- Favourites ----------------------------------------------------------------

export async function listFavourites(): Promise<Favourite[]> {
  return z.array(favouriteSchema).parse(await apiRequest("/favourites"));
}

export interface NewFavourite {
  project_id: string;
  task_id: string;
  phase_id: string | null;
  default_duration_seconds: number | null;
  notes: string | null;
  label: string;
}

export async function createFavourite(favourite: NewFavourite): Promise<Favourite> {
  return favouriteSchema.parse(await apiRequest("/favourites", { method: "POST", body: jsonBody(favourite) }));
}

export async function renameFavourite(id: string, label: string): Promise<void> {
  await apiRequest(`/favourites/${encodeURIComponent(id)}`, { method: "PATCH", body: jsonBody({ label }) });
}

export async function removeFavourite(id: string): Promise<void> {
  await apiRequest(`/favourites/${encodeURIComponent(id)}`, { method: "DELETE" });
}

export async function reorderFavourites(ids: readonly string[]): Promise<void> {
  await apiRequest("/favourites/reorder", { method: "POST", body: jsonBody({ ids }) });
}

// ---- Daily targets and progress --------------------------------------------------

export async function listDailyTargets(memberId: string): Promise<DailyTargetSchedule[]> {
  return z.array(dailyTargetScheduleSchema).parse(await apiRequest(`/members/${encodeURIComponent(memberId)}/daily-targets`));
}

export async function addDailyTarget(memberId: string, payload: TargetPayload): Promise<void> {
  await apiRequest(`/members/${encodeURIComponent(memberId)}/daily-targets`, { method: "POST", body: jsonBody(payload) });
}

export async function changeDailyTarget(memberId: string, targetId: string, payload: TargetPayload): Promise<void> {
  await apiRequest(`/members/${encodeURIComponent(memberId)}/daily-targets/${encodeURIComponent(targetId)}`, {
    method: "PATCH",
    body: jsonBody(payload),
  });
}

export async function deleteDailyTarget(memberId: string, targetId: string): Promise<void> {
  await apiRequest(`/members/${encodeURIComponent(memberId)}/daily-targets/${encodeURIComponent(targetId)}`, {
    method: "DELETE",
  });
}

export async function getOrgDailyTargetDefaults(): Promise<DailyTargetSchedule> {
  return dailyTargetScheduleSchema.parse(await apiRequest("/orgs/me/daily-target-defaults"));
}

export async function putOrgDailyTargetDefaults(payload: TargetPayload): Promise<DailyTargetSchedule> {
  const reply = await apiRequest("/orgs/me/daily-target-defaults", { method: "PUT", body: jsonBody(payload) });
  return dailyTargetScheduleSchema.parse(reply);
}

export async function applyOrgDailyTargetDefaults(): Promise<number> {
  const reply = await apiRequest("/orgs/me/daily-target-defaults/apply", { method: "POST" });
  return z.object({ appliedCount: z.number() }).parse(reply).appliedCount;
}

export async function getDailyProgress(): Promise<DailyProgress> {
  return dailyProgressSchema.parse(await apiRequest("/me/daily-progress"));
}

// ---- Desk companion ----------------------------------------------------------------

export async function getGamePrefs(): Promise<GamePrefs> {
  return gamePrefsSchema.parse(await apiRequest("/me/game-prefs"));
}

export type GamePrefsUpdate =
  | { pet_type: string; pet_name: string; visibility: "private" }
  | { pet_type: string; pet_name: string }
  | { enabled: boolean };

export async function putGamePrefs(update: GamePrefsUpdate): Promise<GamePrefs> {
  return gamePrefsSchema.parse(await apiRequest("/me/game-prefs", { method: "PUT", body: jsonBody(update) }));
}

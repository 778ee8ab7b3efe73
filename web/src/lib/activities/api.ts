// The activity, entry-type and phase calls of the activities page, one
// function per Service call, replies checked here.
import * as z from "zod/mini";
import { apiRequest, jsonBody } from "../api/client";
import { activitySchema, entryTypeSchema, phaseOptionSchema, type Activity, type EntryType, type ListStatus, type PhaseOption } from "./model";

/** Active lists send no status; the Service reads its absence as active. */
function statusQuery(status: ListStatus): string {
  return status === "active" ? "" : `?status=${status}`;
}

const path = (base: string, id: string, rest = "") => `${base}/${encodeURIComponent(id)}${rest}`;

export async function listTasks(status: ListStatus): Promise<Activity[]> {
  return z.array(activitySchema).parse(await apiRequest(`/tasks${statusQuery(status)}`));
}

export interface NewTaskBody {
  name: string;
  entry_type_id: string;
  default_hourly_rate_minor: number | null;
  phase_ids: string[];
}

export async function createTask(body: NewTaskBody): Promise<Activity> {
  return activitySchema.parse(await apiRequest("/tasks", { method: "POST", body: jsonBody(body) }));
}

export interface TaskPatch {
  entry_type_id?: string;
  default_hourly_rate_minor?: number | null;
  phase_ids?: string[];
}

export async function updateTask(id: string, patch: TaskPatch): Promise<Activity> {
  return activitySchema.parse(await apiRequest(path("/tasks", id), { method: "PATCH", body: jsonBody(patch) }));
}

export async function archiveTask(id: string): Promise<void> {
  await apiRequest(path("/tasks", id), { method: "DELETE" });
}

export async function unarchiveTask(id: string): Promise<void> {
  await apiRequest(path("/tasks", id, "/unarchive"), { method: "POST" });
}

export async function listEntryTypes(status: ListStatus): Promise<EntryType[]> {
  return z.array(entryTypeSchema).parse(await apiRequest(`/entry-types${statusQuery(status)}`));
}

export interface EntryTypeBody {
  name: string;
  billable: boolean;
  paid: boolean;
  productive: boolean;
}

export async function createEntryType(body: EntryTypeBody): Promise<EntryType> {
  return entryTypeSchema.parse(await apiRequest("/entry-types", { method: "POST", body: jsonBody(body) }));
}

export async function updateEntryType(id: string, body: EntryTypeBody): Promise<EntryType> {
  return entryTypeSchema.parse(await apiRequest(path("/entry-types", id), { method: "PATCH", body: jsonBody(body) }));
}

export async function archiveEntryType(id: string): Promise<void> {
  await apiRequest(path("/entry-types", id), { method: "DELETE" });
}

export async function unarchiveEntryType(id: string): Promise<void> {
  await apiRequest(path("/entry-types", id, "/unarchive"), { method: "POST" });
}

/** The organisation's active phase catalog. */
export async function listPhaseCatalog(): Promise<PhaseOption[]> {
  return z.array(phaseOptionSchema).parse(await apiRequest("/phases/catalog"));
}

/**
 * The phases projects use, one row per project and phase; read where the
 * catalog is switched off, so activities can still be limited to phases
 * that projects already have.
 */
export async function listProjectPhaseRows(): Promise<PhaseOption[]> {
  return z.array(phaseOptionSchema).parse(await apiRequest("/phases"));
}

// Activity and people allocations of a project, and the lists their pickers offer.
import * as z from "zod/mini";
import { apiRequest, jsonBody } from "../api/client";

const optionalNumber = z.optional(z.nullable(z.number()));
const nullableString = z.optional(z.nullable(z.string()));
const path = (part: string) => encodeURIComponent(part);

export const taskAssignmentSchema = z.looseObject({
  id: z.string(),
  projectId: z.string(),
  phaseId: nullableString,
  taskId: z.string(),
  billable: z.boolean(),
  hourlyRateMinor: optionalNumber,
  budgetAmount: optionalNumber,
  isActive: z.optional(z.boolean()),
});
export type TaskAssignment = z.infer<typeof taskAssignmentSchema>;

export const userAssignmentSchema = z.looseObject({
  id: z.string(),
  projectId: z.string(),
  userId: z.string(),
  isProjectManager: z.boolean(),
  useDefaultRates: z.boolean(),
  hourlyRateMinor: optionalNumber,
  costRateMinor: optionalNumber,
  budgetAmount: optionalNumber,
  isActive: z.optional(z.boolean()),
});
export type UserAssignment = z.infer<typeof userAssignmentSchema>;

export interface TaskAssignmentBody {
  task_id?: string;
  phase_id?: string | null;
  billable: boolean;
  hourly_rate_minor: number | null;
  budget_amount?: number | null;
}

export interface UserAssignmentBody {
  user_id?: string;
  is_project_manager: boolean;
  use_default_rates: boolean;
  hourly_rate_minor: number | null;
  cost_rate_minor?: number | null;
  budget_amount?: number | null;
}

export async function listProjectTaskAssignments(projectId: string): Promise<TaskAssignment[]> {
  return z.array(taskAssignmentSchema).parse(await apiRequest(`/projects/${path(projectId)}/task-assignments`));
}

export async function addTaskAssignment(projectId: string, body: TaskAssignmentBody): Promise<TaskAssignment> {
  const reply = await apiRequest(`/projects/${path(projectId)}/task-assignments`, { method: "POST", body: jsonBody(body) });
  return taskAssignmentSchema.parse(reply);
}

export async function updateTaskAssignment(assignmentId: string, body: TaskAssignmentBody): Promise<TaskAssignment> {
  const reply = await apiRequest(`/task-assignments/${path(assignmentId)}`, { method: "PATCH", body: jsonBody(body) });
  return taskAssignmentSchema.parse(reply);
}

export async function removeTaskAssignment(assignmentId: string): Promise<void> {
  await apiRequest(`/task-assignments/${path(assignmentId)}`, { method: "DELETE" });
}

export async function listProjectUserAssignments(projectId: string): Promise<UserAssignment[]> {
  return z.array(userAssignmentSchema).parse(await apiRequest(`/projects/${path(projectId)}/user-assignments`));
}

export async function addUserAssignment(projectId: string, body: UserAssignmentBody): Promise<UserAssignment> {
  const reply = await apiRequest(`/projects/${path(projectId)}/user-assignments`, { method: "POST", body: jsonBody(body) });
  return userAssignmentSchema.parse(reply);
}

export async function updateUserAssignment(assignmentId: string, body: UserAssignmentBody): Promise<UserAssignment> {
  const reply = await apiRequest(`/user-assignments/${path(assignmentId)}`, { method: "PATCH", body: jsonBody(body) });
  return userAssignmentSchema.parse(reply);
}

export async function removeUserAssignment(assignmentId: string): Promise<void> {
  await apiRequest(`/user-assignments/${path(assignmentId)}`, { method: "DELETE" });
}

export const pickerActivitySchema = z.looseObject({ id: z.string(), name: z.string(), archivedAt: nullableString });
export type PickerActivity = z.infer<typeof pickerActivitySchema>;

export async function listActivities(): Promise<PickerActivity[]> {
  return z.array(pickerActivitySchema).parse(await apiRequest("/tasks"));
}

export const pickerMemberSchema = z.looseObject({ userId: z.string(), name: z.string(), status: nullableString });
export type PickerMember = z.infer<typeof pickerMemberSchema>;

export async function listActiveMembers(): Promise<PickerMember[]> {
  return z.array(pickerMemberSchema).parse(await apiRequest("/members?status=active"));
}

export const projectPhaseSchema = z.looseObject({ id: z.string(), name: z.string(), sortOrder: z.optional(z.number()) });
export type ProjectPhase = z.infer<typeof projectPhaseSchema>;

export async function listProjectPhases(projectId: string): Promise<ProjectPhase[]> {
  return z.array(projectPhaseSchema).parse(await apiRequest(`/projects/${path(projectId)}/phases`));
}

// The reads of the work structure that time screens need for pickers and
// labels: assigned projects, activities, phases and activity assignments.
import * as z from "zod/mini";
import { apiRequest } from "../api/client";

const optionalNullableString = z.optional(z.nullable(z.string()));

export const projectSchema = z.looseObject({
  id: z.string(),
  name: z.string(),
  isActive: z.optional(z.boolean()),
  type: optionalNullableString,
  billBy: optionalNullableString,
});
export type ProjectRecord = z.infer<typeof projectSchema>;

export const activitySchema = z.looseObject({
  id: z.string(),
  name: z.string(),
  archivedAt: optionalNullableString,
  phaseId: optionalNullableString,
  phaseIds: z.optional(z.nullable(z.array(z.string()))),
  phaseNames: z.optional(z.nullable(z.array(z.string()))),
  defaultBillable: z.optional(z.boolean()),
  isDefault: z.optional(z.boolean()),
});
export type ActivityRecord = z.infer<typeof activitySchema>;

export const phaseSchema = z.looseObject({
  id: z.string(),
  name: z.string(),
  projectId: z.string(),
  sortOrder: z.optional(z.number()),
});
export type PhaseRecord = z.infer<typeof phaseSchema>;

export const taskAssignmentSchema = z.looseObject({
  id: z.optional(z.string()),
  projectId: z.string(),
  taskId: z.string(),
  phaseId: optionalNullableString,
  isActive: z.optional(z.boolean()),
  billable: z.optional(z.boolean()),
});
export type TaskAssignmentRecord = z.infer<typeof taskAssignmentSchema>;

/** Active projects the signed-in person is assigned to. */
export async function listMyProjects(): Promise<ProjectRecord[]> {
  return z.array(projectSchema).parse(await apiRequest("/projects?mine=true&assigned_only=true"));
}

/** Every project, archived ones included, for names on past time. */
export async function listAllProjects(): Promise<ProjectRecord[]> {
  return z.array(projectSchema).parse(await apiRequest("/projects?status=all"));
}

export async function getProject(id: string): Promise<ProjectRecord> {
  return projectSchema.parse(await apiRequest(`/projects/${encodeURIComponent(id)}`));
}

export async function listActivities(): Promise<ActivityRecord[]> {
  return z.array(activitySchema).parse(await apiRequest("/tasks"));
}

/** Every activity, archived ones included, for names on past time. */
export async function listAllActivities(): Promise<ActivityRecord[]> {
  return z.array(activitySchema).parse(await apiRequest("/tasks?status=all"));
}

export async function listPhases(): Promise<PhaseRecord[]> {
  return z.array(phaseSchema).parse(await apiRequest("/phases"));
}

export async function listTaskAssignments(): Promise<TaskAssignmentRecord[]> {
  return z.array(taskAssignmentSchema).parse(await apiRequest("/task-assignments"));
}

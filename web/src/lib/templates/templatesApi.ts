// Service calls of project templates, one function per call, replies
// checked at the boundary.
import * as z from "zod/mini";
import { apiRequest, jsonBody } from "../api/client";
import type { ManualProjectFields } from "../projects/manualProjectBody";
import { fullProjectSchema, type Project } from "../projects/project";
import { projectTemplateSchema, type ProjectTemplate, type TemplateActivity, type TemplateDefinition, type TemplateVisibility } from "./template";

const path = (part: string) => encodeURIComponent(part);

/** Active templates the signed-in person may use (the Service filters by visibility). */
export async function listTemplates(status?: "archived" | "all"): Promise<ProjectTemplate[]> {
  const query = status ? `?status=${path(status)}` : "";
  return z.array(projectTemplateSchema).parse(await apiRequest(`/project-templates${query}`));
}

export interface NewTemplateBody {
  name: string;
  description: string | null;
  visibility: TemplateVisibility;
  definition: TemplateDefinition;
}

export async function createTemplate(body: NewTemplateBody): Promise<ProjectTemplate> {
  return projectTemplateSchema.parse(await apiRequest("/project-templates", { method: "POST", body: jsonBody(body) }));
}

export interface ProjectAsTemplateBody {
  name: string;
  description: string | null;
  visibility: TemplateVisibility;
}

/** The Service copies the project's pricing, budget, phases and activity allocations. */
export async function saveProjectAsTemplate(projectId: string, body: ProjectAsTemplateBody): Promise<ProjectTemplate> {
  const reply = await apiRequest(`/project-templates/from-project/${path(projectId)}`, { method: "POST", body: jsonBody(body) });
  return projectTemplateSchema.parse(reply);
}

export async function archiveTemplate(id: string): Promise<void> {
  await apiRequest(`/project-templates/${path(id)}`, { method: "DELETE" });
}

export interface InstantiateBody {
  /** The template's `currentVersion` as it was read: a changed template is refused. */
  expected_version: number;
  /** The same key for every attempt of one submission, so a retry makes one project. */
  idempotency_key: string;
  project: ManualProjectFields;
  activities: TemplateActivity[];
  project_manager_id: string | null;
}

export async function instantiateTemplate(id: string, body: InstantiateBody): Promise<Project> {
  const reply = await apiRequest(`/project-templates/${path(id)}/instantiate`, { method: "POST", body: jsonBody(body) });
  return fullProjectSchema.parse(reply);
}

const nullableId = z.optional(z.nullable(z.string()));

export const builderActivitySchema = z.looseObject({
  id: z.string(),
  name: z.string(),
  archivedAt: nullableId,
  entryTypeId: nullableId,
  entryTypeBillable: z.optional(z.boolean()),
  defaultBillable: z.optional(z.boolean()),
  defaultHourlyRateMinor: z.optional(z.nullable(z.number())),
});

/** Active activities with what a template row takes from them (billable flag, default rate). */
export async function listActiveActivities(): Promise<z.infer<typeof builderActivitySchema>[]> {
  return z.array(builderActivitySchema).parse(await apiRequest("/tasks"));
}

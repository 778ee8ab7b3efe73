// Service calls of the projects list and the New project dialog, one
// function per call, replies checked at the boundary.
import * as z from "zod/mini";
import { apiRequest, jsonBody } from "../api/client";
import { newIdempotencyKey } from "../idempotency";
import type { ManualProjectBody } from "./manualProjectBody";
import { fullProjectSchema, type Project } from "./project";

export interface ProjectListQuery {
  /** Omitted for active projects. */
  status?: "archived" | "all";
  mine?: boolean;
  assignedOnly?: boolean;
}

export function projectListPath(query: ProjectListQuery = {}): string {
  const search = new URLSearchParams();
  if (query.status) search.set("status", query.status);
  if (query.mine) search.set("mine", "true");
  if (query.assignedOnly) search.set("assigned_only", "true");
  const text = search.toString();
  return text ? `/projects?${text}` : "/projects";
}

export async function listProjects(query: ProjectListQuery = {}): Promise<Project[]> {
  return z.array(fullProjectSchema).parse(await apiRequest(projectListPath(query)));
}

export async function getProject(id: string): Promise<Project> {
  return fullProjectSchema.parse(await apiRequest(`/projects/${encodeURIComponent(id)}`));
}

/**
 * Creates the project, its new client and its phases in one request. The
 * key, sent as the Idempotency-Key header, lets a retried submit create one
 * project.
 */
export async function createManualProject(body: ManualProjectBody, idempotencyKey: string = newIdempotencyKey()): Promise<Project> {
  const reply = await apiRequest("/projects/manual", {
    method: "POST",
    headers: { "Idempotency-Key": idempotencyKey },
    body: jsonBody(body),
  });
  return fullProjectSchema.parse(reply);
}

export async function archiveProject(id: string): Promise<void> {
  await apiRequest(`/projects/${encodeURIComponent(id)}`, { method: "DELETE" });
}

export async function unarchiveProject(id: string): Promise<void> {
  await apiRequest(`/projects/${encodeURIComponent(id)}/unarchive`, { method: "POST", body: "{}" });
}

export const clientSchema = z.looseObject({
  id: z.string(),
  name: z.string(),
  currency: z.string(),
  isActive: z.boolean(),
});
export type Client = z.infer<typeof clientSchema>;

export async function listClients(): Promise<Client[]> {
  return z.array(clientSchema).parse(await apiRequest("/clients"));
}

export async function createClient(name: string): Promise<Client> {
  return clientSchema.parse(await apiRequest("/clients", { method: "POST", body: jsonBody({ name }) }));
}

export const catalogPhaseSchema = z.looseObject({
  id: z.string(),
  name: z.string(),
  sortOrder: z.optional(z.number()),
  archivedAt: z.optional(z.nullable(z.string())),
});
export type CatalogPhase = z.infer<typeof catalogPhaseSchema>;

/** The organisation's phase catalog (active phases). */
export async function listPhaseCatalog(): Promise<CatalogPhase[]> {
  return z.array(catalogPhaseSchema).parse(await apiRequest("/phases/catalog"));
}

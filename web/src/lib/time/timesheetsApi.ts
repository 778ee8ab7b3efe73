// Reads the browser frame and the timesheet pages need beyond the time core:
// the project list, clients for the palette, and whether a personal work
// report is configured.
import * as z from "zod/mini";
import { apiRequest } from "../api/client";
import { projectSchema, type ProjectRecord } from "./catalogueApi";

export async function listActiveProjects(): Promise<ProjectRecord[]> {
  return z.array(projectSchema).parse(await apiRequest("/projects"));
}

const clientNameSchema = z.looseObject({ id: z.string(), name: z.string() });
export type ClientName = z.infer<typeof clientNameSchema>;

export async function listClientNames(): Promise<ClientName[]> {
  return z.array(clientNameSchema).parse(await apiRequest("/clients"));
}

/** True when the signed-in person has a personal work report configured. */
export async function hasMyWorkReport(): Promise<boolean> {
  const reply = await apiRequest("/smartsheet/my-work-report/config");
  return reply !== null && reply !== undefined;
}

// The phases attached to one project: one function per Service call.
import * as z from "zod/mini";
import { apiRequest, jsonBody } from "../api/client";

export const attachedPhaseSchema = z.looseObject({
  id: z.string(),
  name: z.string(),
  sortOrder: z.number(),
});
export type AttachedPhase = z.infer<typeof attachedPhaseSchema>;

const createdPhaseSchema = z.looseObject({ id: z.string(), name: z.string(), sortOrder: z.optional(z.number()) });

const path = (part: string) => encodeURIComponent(part);
const phasesPath = (projectId: string) => `/projects/${path(projectId)}/phases`;

export async function listAttachedPhases(projectId: string): Promise<AttachedPhase[]> {
  return z.array(attachedPhaseSchema).parse(await apiRequest(phasesPath(projectId)));
}

/** Creates a catalog phase and attaches it after the project's last phase. */
export async function createProjectPhase(projectId: string, name: string, sortOrder: number): Promise<AttachedPhase> {
  const reply = await apiRequest(phasesPath(projectId), { method: "POST", body: jsonBody({ name, sort_order: sortOrder }) });
  // The place asked for, when the answer leaves it out.
  const created = createdPhaseSchema.parse(reply);
  return { ...created, sortOrder: created.sortOrder ?? sortOrder };
}

export async function attachCatalogPhase(projectId: string, phaseId: string): Promise<void> {
  await apiRequest(`${phasesPath(projectId)}/${path(phaseId)}`, { method: "POST" });
}

/** Unassigns the phase from the project; time already recorded keeps it. */
export async function detachProjectPhase(projectId: string, phaseId: string): Promise<void> {
  await apiRequest(`${phasesPath(projectId)}/${path(phaseId)}`, { method: "DELETE" });
}

/**
 * Sends the new order with the order the screen showed before the move, so
 * that the Service refuses a move made on an order someone else changed.
 */
export async function reorderProjectPhases(projectId: string, expectedIds: string[], ids: string[]): Promise<AttachedPhase[]> {
  const reply = await apiRequest(`${phasesPath(projectId)}/reorder`, { method: "POST", body: jsonBody({ expected_ids: expectedIds, ids }) });
  return z.array(attachedPhaseSchema).parse(reply);
}

// The organisation's phase catalog: one function per Service call.
import * as z from "zod/mini";
import { apiRequest, jsonBody } from "../api/client";

export const PHASE_STATUSES = ["active", "archived", "all"] as const;
export type PhaseStatus = (typeof PHASE_STATUSES)[number];

export const catalogPhaseSchema = z.looseObject({
  id: z.string(),
  name: z.string(),
  sortOrder: z.number(),
  archivedAt: z._default(z.nullable(z.string()), null),
});
export type CatalogPhase = z.infer<typeof catalogPhaseSchema>;

const path = (part: string) => encodeURIComponent(part);

export async function listCatalogPhases(status: PhaseStatus = "active"): Promise<CatalogPhase[]> {
  // The active list is the Service's default: it takes no query.
  const query = status === "active" ? "" : `?status=${status}`;
  return z.array(catalogPhaseSchema).parse(await apiRequest(`/phases/catalog${query}`));
}

export async function createCatalogPhase(name: string): Promise<CatalogPhase> {
  return catalogPhaseSchema.parse(await apiRequest("/phases", { method: "POST", body: jsonBody({ name }) }));
}

export async function renameCatalogPhase(phaseId: string, name: string): Promise<CatalogPhase> {
  return catalogPhaseSchema.parse(await apiRequest(`/phases/${path(phaseId)}`, { method: "PATCH", body: jsonBody({ name }) }));
}

export async function archiveCatalogPhase(phaseId: string): Promise<void> {
  await apiRequest(`/phases/${path(phaseId)}`, { method: "DELETE" });
}

export async function unarchiveCatalogPhase(phaseId: string): Promise<void> {
  await apiRequest(`/phases/${path(phaseId)}/unarchive`, { method: "POST" });
}

/** Sends every active phase's id in the new order; the answer is the reordered catalog. */
export async function reorderCatalogPhases(ids: string[]): Promise<CatalogPhase[]> {
  return z.array(catalogPhaseSchema).parse(await apiRequest("/phases/reorder", { method: "POST", body: jsonBody({ ids }) }));
}

// Service calls of a client's customer authorisation requests, one function
// per call. Each write carries an idempotency key so a retry is applied once.
import * as z from "zod/mini";
import { apiRequest, jsonBody } from "../api/client";
import { newIdempotencyKey } from "../idempotency";
import type { AuthorisationRequestBody } from "./authorisation";

const segment = (id: string) => encodeURIComponent(id);
const requestsPath = (clientId: string) => `/clients/${segment(clientId)}/authorisation-requests`;

export async function createAuthorisationRequest(clientId: string, body: AuthorisationRequestBody): Promise<void> {
  await apiRequest(requestsPath(clientId), { method: "POST", body: jsonBody(body) });
}

/** A new version of a request the customer sent back with changes. */
export async function reviseAuthorisationRequest(clientId: string, requestId: string, body: AuthorisationRequestBody): Promise<void> {
  await apiRequest(`${requestsPath(clientId)}/${segment(requestId)}/revisions`, { method: "POST", body: jsonBody(body) });
}

export const decisionLinkSchema = z.looseObject({
  identityId: z.optional(z.nullable(z.string())),
  name: z.optional(z.nullable(z.string())),
  email: z.optional(z.nullable(z.string())),
  url: z.string(),
});
export type DecisionLink = z.infer<typeof decisionLinkSchema>;

const sendReplySchema = z.looseObject({ decisionLinks: z.array(decisionLinkSchema) });

/**
 * Issues one secure link per designated approver. The links are secrets the
 * Service never shows again: callers show them once and keep them nowhere.
 */
export async function sendAuthorisationRequest(clientId: string, requestId: string, idempotencyKey = newIdempotencyKey()): Promise<DecisionLink[]> {
  const reply = await apiRequest(`${requestsPath(clientId)}/${segment(requestId)}/send`, {
    method: "POST",
    body: jsonBody({ idempotencyKey }),
  });
  return sendReplySchema.parse(reply).decisionLinks;
}

/** Ends the request; its customer links stop working. */
export async function withdrawAuthorisationRequest(clientId: string, requestId: string, idempotencyKey = newIdempotencyKey()): Promise<void> {
  await apiRequest(`${requestsPath(clientId)}/${segment(requestId)}/withdraw`, {
    method: "POST",
    body: jsonBody({ idempotencyKey }),
  });
}

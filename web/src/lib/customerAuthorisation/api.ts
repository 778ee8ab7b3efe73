// The two calls behind a customer's decision link. The token is the whole
// credential; it is sent only inside the path, URL-encoded.
import { publicRequest } from "./publicRequest";
import { decisionBody } from "./decisionRules";
import { publicAuthorisationRequestSchema, type DecisionAction, type PublicAuthorisationRequest } from "./model";

function linkPath(token: string): string {
  return `/clients/customer-authorisations/${encodeURIComponent(token)}`;
}

export async function getCustomerAuthorisation(token: string): Promise<PublicAuthorisationRequest> {
  return publicAuthorisationRequestSchema.parse(await publicRequest(linkPath(token)));
}

/**
 * Records the approver's decision. The reply is the request as it now
 * stands; a reply of another shape still means the decision was recorded,
 * so it reads as null rather than as a failure.
 */
export async function decideCustomerAuthorisation(
  token: string,
  action: DecisionAction,
  reason: string,
): Promise<PublicAuthorisationRequest | null> {
  const reply = await publicRequest(`${linkPath(token)}/decision`, { method: "POST", body: decisionBody(action, reason) });
  const parsed = publicAuthorisationRequestSchema.safeParse(reply);
  return parsed.success ? parsed.data : null;
}

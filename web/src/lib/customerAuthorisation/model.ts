// What a customer's decision link shows, read at the boundary. The Service
// may leave amounts out (a pool nobody has valued yet); they read as null
// and show as "Unvalued".
import * as z from "zod/mini";

const amount = z.optional(z.nullable(z.number()));
const text = z.optional(z.nullable(z.string()));

const lineSchema = z.looseObject({
  scopeId: z.string(),
  scopeName: text,
  currency: text,
  currentLimitMinor: amount,
  requestedIncreaseMinor: amount,
  proposedLimitMinor: amount,
  feesUsedMinor: amount,
});

export const publicAuthorisationRequestSchema = z.looseObject({
  clientName: z.string(),
  projectName: z.string(),
  title: z.string(),
  message: text,
  reason: text,
  approverName: z.string(),
  approverEmail: text,
  lines: z.array(lineSchema),
  status: text,
});

export type PublicAuthorisationLine = z.infer<typeof lineSchema>;
export type PublicAuthorisationRequest = z.infer<typeof publicAuthorisationRequestSchema>;

export type DecisionAction = "approve" | "request-changes" | "decline";

export interface DecisionBody {
  action: DecisionAction;
  declarationAccepted: true;
  reason?: string;
}

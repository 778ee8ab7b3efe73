// Phase pricing: the project's commercial scopes and the call that gives a
// scope new commercial terms.
import * as z from "zod/mini";
import { apiRequest, jsonBody } from "../api/client";
import type { CommercialTermsBody } from "./pricing";

const optionalString = z.optional(z.nullable(z.string()));
const optionalNumber = z.optional(z.nullable(z.number()));

const termsSchema = z.looseObject({
  effectiveFrom: optionalString,
  pricingModel: optionalString,
  billBy: optionalString,
  invoiceBy: optionalString,
  fixedFeeMinor: optionalNumber,
  hourlyRateMinor: optionalNumber,
  currency: optionalString,
});

// Scopes come either with their terms flattened onto them or with the terms
// in force nested under `effectiveTerms` (older aggregates: `pricingType`).
const scopeSchema = z.looseObject({
  id: z.string(),
  phaseId: optionalString,
  pricingInheritance: optionalString,
  inheritsTerms: z.optional(z.nullable(z.boolean())),
  pricingType: optionalString,
  effectiveTerms: z.optional(z.nullable(termsSchema)),
  ...termsSchema.shape,
});
type RawScope = z.infer<typeof scopeSchema>;

/** A scope's pricing as the phases card reads it. */
export interface ScopePricing {
  scopeId: string;
  phaseId: string | null;
  /** The phase uses the project's pricing. */
  inherits: boolean;
  pricingModel: string | null;
  billBy: string | null;
  invoiceBy: string | null;
  fixedFeeMinor: number | null;
  hourlyRateMinor: number | null;
  currency: string | null;
  effectiveFrom: string | null;
}

function modelOf(value: string | null | undefined): string | null {
  if (!value) return null;
  return value === "tm" ? "time_and_materials" : value;
}

export function readScopePricing(raw: RawScope): ScopePricing {
  const terms = raw.effectiveTerms ?? {};
  const pick = <K extends keyof typeof terms>(key: K) => raw[key] ?? terms[key] ?? null;
  const model = modelOf(raw.pricingModel ?? terms.pricingModel ?? raw.pricingType);
  const inherits = raw.pricingInheritance === "inherit" || raw.inheritsTerms === true || model === "inherit";
  return {
    scopeId: raw.id,
    phaseId: raw.phaseId ?? null,
    inherits,
    pricingModel: model === "inherit" ? null : model,
    billBy: pick("billBy"),
    invoiceBy: pick("invoiceBy"),
    fixedFeeMinor: pick("fixedFeeMinor"),
    hourlyRateMinor: pick("hourlyRateMinor"),
    currency: pick("currency"),
    effectiveFrom: pick("effectiveFrom"),
  };
}

export async function listScopePricing(projectId: string): Promise<ScopePricing[]> {
  const reply = await apiRequest(`/projects/${encodeURIComponent(projectId)}/commercial-scopes`);
  return z.array(scopeSchema).parse(reply).map(readScopePricing);
}

/** Adds a new version of the scope's terms. */
export async function saveCommercialTerms(clientId: string, body: CommercialTermsBody): Promise<void> {
  await apiRequest(`/clients/${encodeURIComponent(clientId)}/commercial-terms`, { method: "POST", body: jsonBody(body) });
}

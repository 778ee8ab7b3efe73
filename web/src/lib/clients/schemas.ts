// The shapes of the clients calls, checked at the boundary. The commercial
// and authorisation members of the workspace aggregate are optional and read
// as empty lists, so the page never has to tell "none" from "not sent".
import * as z from "zod/mini";

const optionalString = z.optional(z.nullable(z.string()));
const optionalNumber = z.optional(z.nullable(z.number()));
const nullableText = z._default(z.nullable(z.string()), null);
const flag = z._default(z.boolean(), false);

/** A list the Service may leave out or send as null; either reads as []. */
function listOf<T extends z.core.SomeType>(element: T) {
  return z.pipe(
    z.optional(z.nullable(z.array(element))),
    z.transform((value) => value ?? []),
  );
}

export const CONTACT_ROLES = ["billing", "project", "executive_sponsor"] as const;
export type ContactRole = (typeof CONTACT_ROLES)[number];

export const GRANT_CAPABILITIES = ["commercial_viewer", "authorisation_approver", "limit_administrator", "invoice_viewer"] as const;
export type GrantCapability = (typeof GRANT_CAPABILITIES)[number];

export const clientSchema = z.looseObject({
  id: z.string(),
  name: z.string(),
  currency: z.string(),
  isActive: z.boolean(),
});
export type Client = z.infer<typeof clientSchema>;

export const projectGrantSchema = z.looseObject({
  projectId: z.string(),
  projectName: optionalString,
  capabilities: listOf(z.string()),
  effectiveFrom: optionalString,
  expiresAt: optionalString,
});
export type ProjectGrant = z.infer<typeof projectGrantSchema>;

export const contactSchema = z.looseObject({
  id: z.string(),
  firstName: nullableText,
  lastName: nullableText,
  title: nullableText,
  email: nullableText,
  phoneOffice: nullableText,
  phoneMobile: nullableText,
  isPrimary: flag,
  commercialRoles: listOf(z.string()),
  projectGrants: listOf(projectGrantSchema),
});
export type Contact = z.infer<typeof contactSchema>;

export const clientCapabilitiesSchema = z.looseObject({
  canManageClient: flag,
  canViewFinancials: flag,
  canCreateInvoice: flag,
  canManageCommercialTerms: flag,
  canPrepareAuthorisationRequest: flag,
  canSendAuthorisationRequest: flag,
  canAdministerCustomerAccess: flag,
});
export type ClientCapabilities = z.infer<typeof clientCapabilitiesSchema>;

export const clientProjectSchema = z.looseObject({
  id: z.string(),
  name: z.string(),
  code: optionalString,
  isActive: z.optional(z.nullable(z.boolean())),
  archivedAt: optionalString,
  canSeeFinancials: z.optional(z.nullable(z.boolean())),
  startsOn: optionalString,
  endsOn: optionalString,
  managers: listOf(z.looseObject({ name: z.string() })),
  uninvoicedMinor: optionalNumber,
  uninvoicedCurrency: optionalString,
  latestActivityAt: optionalString,
});
export type ClientProject = z.infer<typeof clientProjectSchema>;

export const attentionItemSchema = z.looseObject({
  id: z.string(),
  message: z.string(),
  href: optionalString,
});
export type AttentionItem = z.infer<typeof attentionItemSchema>;

const optionalBoolean = z.optional(z.nullable(z.boolean()));

/**
 * A commercial scope as the client aggregate sends it. Newer aggregates carry
 * `effectiveTerms`; older ones the flat `termsVersion`, `pricingType`, … that
 * `lib/clients/commercial` turns into the same effective terms.
 */
export const clientCommercialScopeSchema = z.looseObject({
  id: z.string(),
  projectId: optionalString,
  phaseId: optionalString,
  name: optionalString,
  scopeKind: optionalString,
  setupState: optionalString,
  effectiveTerms: z.optional(
    z.nullable(
      z.looseObject({
        version: optionalNumber,
        effectiveFrom: optionalString,
        pricingModel: optionalString,
        billBy: optionalString,
        invoiceBy: optionalString,
        fieldSources: z.optional(z.nullable(z.looseObject({ pricingModel: optionalString }))),
      }),
    ),
  ),
  termsVersion: optionalNumber,
  effectiveFrom: optionalString,
  pricingType: optionalString,
  pricingSource: optionalString,
  billBy: optionalString,
  invoiceBy: optionalString,
  estimatedHoursSeconds: optionalNumber,
  actualHoursSeconds: optionalNumber,
});
export type ClientCommercialScope = z.infer<typeof clientCommercialScopeSchema>;

export const clientInternalBudgetSchema = z.looseObject({
  id: z.string(),
  scopeId: optionalString,
  measure: optionalString,
  amount: optionalNumber,
  usedAmount: optionalNumber,
  remainingAmount: optionalNumber,
  currency: optionalString,
  state: optionalString,
});
export type ClientInternalBudget = z.infer<typeof clientInternalBudgetSchema>;

export const invoiceableItemSchema = z.looseObject({
  id: optionalString,
  projectId: optionalString,
  projectName: optionalString,
  scopeId: optionalString,
  scopeName: optionalString,
  label: optionalString,
  componentKind: optionalString,
  eligibilityState: optionalString,
  hoursSeconds: optionalNumber,
  amountMinor: optionalNumber,
  currency: optionalString,
  eligible: optionalBoolean,
  blockingReason: optionalString,
  missingRateCount: optionalNumber,
  missingCurrencyCount: optionalNumber,
  missingScopeCount: optionalNumber,
  oldestDate: optionalString,
});
export type InvoiceableItem = z.infer<typeof invoiceableItemSchema>;

export const invoiceableSourcesSchema = z.looseObject({
  label: optionalString,
  authoritative: optionalBoolean,
  items: listOf(invoiceableItemSchema),
});
export type InvoiceableSources = z.infer<typeof invoiceableSourcesSchema>;

/** The older per-project counterpart of the invoiceable sources. */
export const uninvoicedWorkSchema = z.looseObject({
  projectId: optionalString,
  projectName: optionalString,
  hoursSeconds: optionalNumber,
  valueMinor: optionalNumber,
  currency: optionalString,
  missingRateEntryCount: optionalNumber,
  missingCurrencyEntryCount: optionalNumber,
  oldestEntryDate: optionalString,
});
export type UninvoicedWork = z.infer<typeof uninvoicedWorkSchema>;

export const clientInvoiceSchema = z.looseObject({
  id: z.string(),
  invoiceNumber: optionalString,
  status: optionalString,
  periodStart: optionalString,
  periodEnd: optionalString,
  invoiceDate: optionalString,
  dueDate: optionalString,
  sentAt: optionalString,
  projectNames: listOf(z.string()),
  totalMinor: optionalNumber,
  currency: optionalString,
  inconsistentClientAttribution: optionalBoolean,
});
export type ClientInvoice = z.infer<typeof clientInvoiceSchema>;

export const commercialEventSchema = z.looseObject({
  id: z.string(),
  summary: optionalString,
  eventType: optionalString,
  actorName: optionalString,
  occurredAt: optionalString,
});
export type CommercialEvent = z.infer<typeof commercialEventSchema>;

export const authorisationPoolSchema = z.looseObject({
  id: z.string(),
  projectId: optionalString,
  scopeId: optionalString,
  scopeName: optionalString,
  topology: optionalString,
  currency: optionalString,
  currentLimitMinor: optionalNumber,
  feesUsedMinor: optionalNumber,
  remainingMinor: optionalNumber,
});
export type AuthorisationPool = z.infer<typeof authorisationPoolSchema>;

export const authorisationLineSchema = z.looseObject({
  id: optionalString,
  poolId: optionalString,
  scopeId: optionalString,
  scopeName: optionalString,
  currency: optionalString,
  currentLimitMinor: optionalNumber,
  requestedIncreaseMinor: optionalNumber,
  proposedLimitMinor: optionalNumber,
  feesUsedMinor: optionalNumber,
  forecastMinor: optionalNumber,
});
export type AuthorisationLine = z.infer<typeof authorisationLineSchema>;

export const authorisationRequestSchema = z.looseObject({
  id: z.string(),
  projectId: optionalString,
  status: z.string(),
  revisionNumber: optionalNumber,
  supersedesRequestId: optionalString,
  reason: optionalString,
  message: optionalString,
  purchaseOrderReference: optionalString,
  evidenceUrls: z.optional(z.nullable(z.array(z.string()))),
  /** Older data's name for `evidenceUrls`. */
  evidence: z.optional(z.nullable(z.array(z.string()))),
  expiresAt: optionalString,
  approvers: listOf(z.looseObject({ id: optionalString, contactId: optionalString, name: optionalString })),
  lines: listOf(authorisationLineSchema),
  createdAt: optionalString,
  sentAt: optionalString,
  viewedAt: optionalString,
});
export type AuthorisationRequest = z.infer<typeof authorisationRequestSchema>;

export const clientDashboardSchema = z.looseObject({
  client: clientSchema,
  capabilities: z._default(clientCapabilitiesSchema, {
    canManageClient: false,
    canViewFinancials: false,
    canCreateInvoice: false,
    canManageCommercialTerms: false,
    canPrepareAuthorisationRequest: false,
    canSendAuthorisationRequest: false,
    canAdministerCustomerAccess: false,
  }),
  summary: z.optional(
    z.nullable(z.looseObject({ activeProjectCount: optionalNumber, sentUnpaidInvoiceCount: optionalNumber })),
  ),
  summaryByCurrency: listOf(z.looseObject({ currency: z.string(), sentUnpaidMinor: z.number() })),
  contacts: listOf(contactSchema),
  projects: listOf(clientProjectSchema),
  attentionItems: listOf(attentionItemSchema),
  commercialScopes: listOf(clientCommercialScopeSchema),
  internalBudgets: listOf(clientInternalBudgetSchema),
  /**
   * Absent in older aggregates, which send `uninvoicedWork` instead; a
   * Service that does not keep them yet sends an empty list, read as absent
   * too rather than failing the whole workspace.
   */
  invoiceableSources: z.pipe(
    z.transform((value: unknown) => (Array.isArray(value) ? null : value)),
    z.optional(z.nullable(invoiceableSourcesSchema)),
  ),
  uninvoicedWork: listOf(uninvoicedWorkSchema),
  invoices: listOf(clientInvoiceSchema),
  commercialActivity: listOf(commercialEventSchema),
  authorisationPools: listOf(authorisationPoolSchema),
  authorisationRequests: listOf(authorisationRequestSchema),
});
export type ClientDashboard = z.infer<typeof clientDashboardSchema>;

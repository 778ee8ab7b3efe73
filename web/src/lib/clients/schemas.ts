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

/** Only what the projects section reads; the commercial sections read more. */
export const clientCommercialScopeSchema = z.looseObject({
  id: z.string(),
  projectId: optionalString,
  setupState: optionalString,
});
export type ClientCommercialScope = z.infer<typeof clientCommercialScopeSchema>;

const looseRecord = z.looseObject({});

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
  internalBudgets: listOf(looseRecord),
  invoiceableSources: listOf(looseRecord),
  uninvoicedWork: listOf(looseRecord),
  invoices: listOf(looseRecord),
  commercialActivity: listOf(looseRecord),
  authorisationPools: listOf(looseRecord),
  authorisationRequests: listOf(looseRecord),
});
export type ClientDashboard = z.infer<typeof clientDashboardSchema>;

import * as z from "zod/mini";
import { getSession, onSessionCleared } from "../session/session";
import { apiRequest } from "./client";

const moneyByCurrencySchema = z.looseObject({ currency: z.string(), amountMinor: z.number() });
const optionalCount = z.optional(z.nullable(z.number()));
const optionalInstant = z.optional(z.nullable(z.string()));

export const clientSummarySchema = z.looseObject({
  clientId: z.string(),
  name: z.string(),
  isActive: z.boolean(),
  searchText: z.optional(z.nullable(z.string())),
  primaryContact: z.optional(z.nullable(z.looseObject({ name: z.string(), email: z.optional(z.nullable(z.string())) }))),
  activeProjectCount: z.number(),
  attentionCount: optionalCount,
  authorisationAttentionCount: optionalCount,
  openBudgetRequestCount: optionalCount,
  sentAuthorisationRequestCount: optionalCount,
  commercialSetupIncompleteCount: optionalCount,
  oldestAuthorisationRequestAt: optionalInstant,
  oldestOpenBudgetRequestAt: optionalInstant,
  // The money and invoice figures reach only people who may see money: the
  // Service leaves them out for everyone else.
  invoiceableAuthoritative: z.optional(z.boolean()),
  invoiceableByCurrency: z.optional(z.nullable(z.array(moneyByCurrencySchema))),
  uninvoicedByCurrency: z.optional(z.array(moneyByCurrencySchema)),
  sentUnpaidByCurrency: z.optional(z.array(moneyByCurrencySchema)),
  sentUnpaidInvoiceCount: z.optional(z.number()),
  lastActivityAt: optionalInstant,
});
export type ClientSummary = z.infer<typeof clientSummarySchema>;

export const CLIENT_SUMMARY_TTL_MS = 30_000;

interface CacheEntry {
  key: string;
  data?: ClientSummary[];
  expiresAt: number;
  pending?: Promise<ClientSummary[]>;
}

let entry: CacheEntry | undefined;

onSessionCleared(() => {
  entry = undefined;
});

function currentKey(): string {
  const session = getSession();
  return session ? `${session.org.id}:${session.user.id}` : "anonymous";
}

export function fetchClientSummary(refresh = false): Promise<ClientSummary[]> {
  const key = currentKey();
  if (!entry || entry.key !== key) entry = { key, expiresAt: 0 };
  const current = entry;
  if (!refresh && current.data && Date.now() < current.expiresAt) return Promise.resolve(current.data);
  if (current.pending) return current.pending;
  const call = apiRequest("/clients/summary")
    .then((reply) => {
      const data = z.array(clientSummarySchema).parse(reply);
      if (entry === current) {
        current.data = data;
        current.expiresAt = Date.now() + CLIENT_SUMMARY_TTL_MS;
      }
      return data;
    })
    .finally(() => {
      if (current.pending === call) current.pending = undefined;
    });
  current.pending = call;
  return call;
}

export function peekClientSummary(): ClientSummary[] | undefined {
  return entry && entry.key === currentKey() ? entry.data : undefined;
}

/** Creating or editing a client changes the summary. */
export function invalidateClientSummary(): void {
  entry = undefined;
}

export function prefetchClientSummary(): void {
  fetchClientSummary().catch(() => undefined);
}

// The rules of customer authorisation requests in the client workspace: which
// requests are open, what the form offers (projects, pools, approvers), what
// it sends, how a request and its preview read, and which actions a request
// allows. Pure, so every rule is tested without a page.
import { newIdempotencyKey } from "../idempotency";
import { minorAsAmountText, moneyToMinor } from "../projects/amounts";
import { moneyText } from "../projects/moneyText";
import { contactDisplayName } from "./contactForm";
import type {
  AuthorisationLine,
  AuthorisationPool,
  AuthorisationRequest,
  ClientCapabilities,
  ClientCommercialScope,
  ClientDashboard,
  ClientProject,
  Contact,
} from "./schemas";
import { isActiveProject } from "./workspace";

export const OPEN_STATUSES = ["draft", "sent", "viewed", "changes_requested"] as const;

export function isOpenRequest(request: Pick<AuthorisationRequest, "status">): boolean {
  return (OPEN_STATUSES as readonly string[]).includes(request.status);
}

export function splitRequests(requests: readonly AuthorisationRequest[]): { open: AuthorisationRequest[]; closed: AuthorisationRequest[] } {
  return { open: requests.filter(isOpenRequest), closed: requests.filter((r) => !isOpenRequest(r)) };
}

/** "changes_requested" → "changes requested": only the first underscore becomes a space. */
export function statusLabel(status: string): string {
  return status.replace("_", " ");
}

export function topologyLabel(topology: string | null | undefined): string {
  return topology === "shared_project" ? "Shared project envelope" : "Independent phase limit";
}

export function poolsOfProject(pools: readonly AuthorisationPool[], projectId: string): AuthorisationPool[] {
  return pools.filter((pool) => pool.projectId === projectId);
}

/**
 * The projects table offers "Request authorisation" only for a project the
 * form itself offers, so the row's button never opens the form on another one.
 */
export function canRequestForProject(
  dashboard: Pick<ClientDashboard, "projects" | "authorisationPools"> & { capabilities: Pick<ClientCapabilities, "canPrepareAuthorisationRequest"> },
  project: Pick<ClientProject, "id">,
): boolean {
  return dashboard.capabilities.canPrepareAuthorisationRequest && eligibleProjects(dashboard).some((eligible) => eligible.id === project.id);
}

/** Active projects the user sees financially and that have at least one pool. */
export function eligibleProjects(dashboard: Pick<ClientDashboard, "projects" | "authorisationPools">): ClientProject[] {
  return dashboard.projects.filter(
    (project) =>
      isActiveProject(project) && project.canSeeFinancials === true && poolsOfProject(dashboard.authorisationPools, project.id).length > 0,
  );
}

/** The revised request's project, else the one the form was opened for when eligible, else the first eligible. */
export function startingProjectId(eligible: readonly ClientProject[], revised?: AuthorisationRequest, openedFor?: string): string {
  if (revised?.projectId) return revised.projectId;
  if (openedFor && eligible.some((p) => p.id === openedFor)) return openedFor;
  return eligible[0]?.id ?? "";
}

const APPROVER = "authorisation_approver";

function instant(text: string | null | undefined): number | undefined {
  if (!text) return undefined;
  const value = Date.parse(text);
  return Number.isNaN(value) ? Number.NaN : value;
}

/**
 * A grant is in force from its start (none: already) until its expiry (none:
 * indefinitely). A start in the future counts too, so a grant that begins next
 * week does not make an approver today; an unreadable bound is not in force.
 */
export function grantInForce(grant: { effectiveFrom?: string | null; expiresAt?: string | null }, now: Date): boolean {
  const from = instant(grant.effectiveFrom);
  const until = instant(grant.expiresAt);
  const at = now.getTime();
  if (Number.isNaN(from) || Number.isNaN(until)) return false;
  return (from === undefined || from <= at) && (until === undefined || at < until);
}

export interface ApproverChoice {
  contactId: string;
  name: string;
  email: string | null;
}

/** Contacts holding a current "authorisation_approver" grant on the project. */
export function offeredApprovers(contacts: readonly Contact[], projectId: string, now: Date): ApproverChoice[] {
  return contacts
    .filter((contact) =>
      contact.projectGrants.some((grant) => grant.projectId === projectId && grant.capabilities.includes(APPROVER) && grantInForce(grant, now)),
    )
    .map((contact) => ({ contactId: contact.id, name: contactDisplayName(contact), email: contact.email?.trim() || null }));
}

export interface LineDraft {
  selected: boolean;
  increase: string;
  forecast: string;
}

export interface RequestFormValues {
  projectId: string;
  /** By pool id; a pool without a draft is not ticked. */
  lines: Record<string, LineDraft>;
  reason: string;
  message: string;
  approverContactIds: string[];
  purchaseOrderReference: string;
  /** "YYYY-MM-DD" or empty. */
  expiryDate: string;
  evidenceText: string;
}

export function emptyRequestForm(projectId: string): RequestFormValues {
  return {
    projectId,
    lines: {},
    reason: "",
    message: "",
    approverContactIds: [],
    purchaseOrderReference: "",
    expiryDate: "",
    evidenceText: "",
  };
}

/** A revision starts from the revised request, amounts in major units. */
export function revisionFormValues(request: AuthorisationRequest): RequestFormValues {
  const lines: Record<string, LineDraft> = {};
  for (const line of request.lines) {
    if (!line.poolId) continue;
    lines[line.poolId] = {
      selected: true,
      increase: minorAsAmountText(line.requestedIncreaseMinor),
      forecast: minorAsAmountText(line.forecastMinor),
    };
  }
  return {
    projectId: request.projectId ?? "",
    lines,
    reason: request.reason ?? "",
    message: request.message ?? "",
    approverContactIds: request.approvers.map((a) => a.contactId).filter((id): id is string => Boolean(id)),
    purchaseOrderReference: request.purchaseOrderReference ?? "",
    expiryDate: (request.expiresAt ?? "").slice(0, 10),
    evidenceText: (request.evidenceUrls ?? request.evidence ?? []).join("\n"),
  };
}

export const PROJECT_AND_REASON_REQUIRED = "Project and reason are required";
export const POSITIVE_INCREASE_REQUIRED = "Select at least one scope and enter a positive increase";
export const FORECAST_UNREADABLE = "Enter each forecast as an amount, such as 1250.00";
export const THIRD_DECIMAL_REFUSED = "Enter amounts with at most two decimals, such as 1250.25";

// Cents are the smallest unit a customer approves: a third decimal is a typo
// to be corrected, not something to round away silently.
const hasThirdDecimal = (text: string) => /\.\d{3,}$/.test(text.trim());

export type FormProblem = { field: "projectReason" | "lines" | "forecast"; message: string };

export interface RequestLineBody {
  poolId: string;
  requestedIncreaseMinor: number;
  forecastMinor: number | null;
}

export interface AuthorisationRequestBody {
  projectId: string;
  reason: string;
  message: string | null;
  approverContactIds: string[];
  purchaseOrderReference: string | null;
  evidenceUrls: string[];
  expiresAt: string | null;
  lines: RequestLineBody[];
  idempotencyKey: string;
}

/** The ticked pools of the form's project, in the pools' order. */
export function tickedPools(values: RequestFormValues, pools: readonly AuthorisationPool[]): AuthorisationPool[] {
  return poolsOfProject(pools, values.projectId).filter((pool) => values.lines[pool.id]?.selected);
}

export type FormReading = { ok: true; lines: RequestLineBody[] } | { ok: false; problem: FormProblem };

/** Checks the form in the order its messages are given; on success the lines as sent. */
export function readRequestForm(values: RequestFormValues, pools: readonly AuthorisationPool[]): FormReading {
  if (!values.projectId || !values.reason.trim()) return { ok: false, problem: { field: "projectReason", message: PROJECT_AND_REASON_REQUIRED } };
  const ticked = tickedPools(values, pools);
  const lines: RequestLineBody[] = [];
  for (const pool of ticked) {
    const draft = values.lines[pool.id];
    if (hasThirdDecimal(draft.increase)) return { ok: false, problem: { field: "lines", message: THIRD_DECIMAL_REFUSED } };
    if (hasThirdDecimal(draft.forecast)) return { ok: false, problem: { field: "forecast", message: THIRD_DECIMAL_REFUSED } };
    const increase = moneyToMinor(draft.increase);
    if (increase === null || increase === undefined || increase <= 0) {
      return { ok: false, problem: { field: "lines", message: POSITIVE_INCREASE_REQUIRED } };
    }
    const forecast = moneyToMinor(draft.forecast);
    if (forecast === undefined) return { ok: false, problem: { field: "forecast", message: FORECAST_UNREADABLE } };
    lines.push({ poolId: pool.id, requestedIncreaseMinor: increase, forecastMinor: forecast });
  }
  if (lines.length === 0) return { ok: false, problem: { field: "lines", message: POSITIVE_INCREASE_REQUIRED } };
  return { ok: true, lines };
}

const textOrNull = (text: string) => text.trim() || null;

export function evidenceLines(text: string): string[] {
  return text
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter(Boolean);
}

/**
 * The create or revise body. Only approvers the form offers for the project
 * are sent, so one whose grant lapsed since the revised version cannot ride
 * along unseen.
 */
export function requestBody(
  values: RequestFormValues,
  lines: RequestLineBody[],
  offeredContactIds: readonly string[],
  idempotencyKey: string = newIdempotencyKey(),
): AuthorisationRequestBody {
  return {
    projectId: values.projectId,
    reason: values.reason.trim(),
    message: textOrNull(values.message),
    approverContactIds: values.approverContactIds.filter((id) => offeredContactIds.includes(id)),
    purchaseOrderReference: textOrNull(values.purchaseOrderReference),
    evidenceUrls: evidenceLines(values.evidenceText),
    expiresAt: values.expiryDate ? `${values.expiryDate}T23:59:59.000Z` : null,
    lines,
    idempotencyKey,
  };
}

/** A line's or pool's own scope name, else the scope's, else a pool's of that scope, else "Scope". */
export function scopeName(
  scopeId: string | null | undefined,
  given: string | null | undefined,
  scopes: readonly ClientCommercialScope[],
  pools: readonly AuthorisationPool[] = [],
): string {
  return (
    given?.trim() ||
    scopes.find((s) => s.id === scopeId)?.name?.trim() ||
    pools.find((p) => scopeId && p.scopeId === scopeId)?.scopeName?.trim() ||
    "Scope"
  );
}

const money = (minor: number | null | undefined, currency: string | null | undefined) =>
  minor === null || minor === undefined ? "—" : moneyText(minor, currency);

/** "{pool topology} · Current {limit} · Used {used}" beside a pool's checkbox. */
export function poolSummary(pool: AuthorisationPool): string {
  return `${topologyLabel(pool.topology)} · Current ${money(pool.currentLimitMinor, pool.currency)} · Used ${money(pool.feesUsedMinor, pool.currency)}`;
}

export interface PreviewLine {
  poolId: string;
  scope: string;
  topology: string;
  current: string;
  increase: string;
  proposed: string;
}

export interface Preview {
  heading: string;
  text: string;
  lines: PreviewLine[];
}

/** What the customer will read, from validated lines. */
export function previewOf(
  clientName: string,
  values: RequestFormValues,
  lines: readonly RequestLineBody[],
  pools: readonly AuthorisationPool[],
  scopes: readonly ClientCommercialScope[],
): Preview {
  return {
    heading: `${clientName} · Authorisation increase`,
    text: values.message.trim() || values.reason.trim(),
    lines: lines.flatMap((line) => {
      const pool = pools.find((p) => p.id === line.poolId);
      if (!pool) return [];
      // A pool with no limit on record has no sum to show: "—", never a made-up zero.
      const current = pool.currentLimitMinor ?? null;
      return [
        {
          poolId: pool.id,
          scope: scopeName(pool.scopeId, pool.scopeName, scopes),
          topology: topologyLabel(pool.topology),
          current: `Current ${money(current, pool.currency)}`,
          increase: `+ ${money(line.requestedIncreaseMinor, pool.currency)}`,
          proposed: `Proposed ${money(current === null ? null : current + line.requestedIncreaseMinor, pool.currency)}`,
        },
      ];
    }),
  };
}

/** "{current} + {increase} = {proposed} · used {used}", and " · forecast {forecast}" when given. */
export function lineText(line: AuthorisationLine): string {
  const { currency } = line;
  const proposed =
    line.proposedLimitMinor ??
    (line.currentLimitMinor != null && line.requestedIncreaseMinor != null ? line.currentLimitMinor + line.requestedIncreaseMinor : null);
  const text = `${money(line.currentLimitMinor, currency)} + ${money(line.requestedIncreaseMinor, currency)} = ${money(proposed, currency)} · used ${money(line.feesUsedMinor, currency)}`;
  return line.forecastMinor === null || line.forecastMinor === undefined ? text : `${text} · forecast ${money(line.forecastMinor, currency)}`;
}

export function revisionOf(request: Pick<AuthorisationRequest, "revisionNumber">): number {
  return request.revisionNumber ?? 1;
}

export function requestTitle(request: AuthorisationRequest, projects: readonly Pick<ClientProject, "id" | "name">[]): string {
  const project = projects.find((p) => p.id === request.projectId)?.name || "Project";
  return `${project} · revision ${revisionOf(request)}`;
}

export function formTitle(revised?: AuthorisationRequest): string {
  return revised ? `Revise authorisation request · v${revisionOf(revised) + 1}` : "Request additional authorisation";
}

export type RequestAction = "send" | "revise" | "withdraw";

export const ACTION_LABELS: Record<RequestAction, string> = {
  send: "Create customer decision link",
  revise: "Create revision",
  withdraw: "Withdraw",
};

type ActionRights = Pick<ClientCapabilities, "canPrepareAuthorisationRequest" | "canSendAuthorisationRequest">;

/**
 * `sendUnsettled`: a send of this request got no usable answer, so its links
 * were never shown. Sending again with the same key while the request is
 * "sent" makes the Service issue fresh links (voiding the unseen ones), so
 * the action stays on offer until that send settles.
 */
export function requestActions(status: string, capabilities: ActionRights, sendUnsettled = false): RequestAction[] {
  const actions: RequestAction[] = [];
  const sendable = status === "draft" || (status === "sent" && sendUnsettled);
  if (sendable && capabilities.canSendAuthorisationRequest) actions.push("send");
  if (status === "changes_requested" && capabilities.canPrepareAuthorisationRequest) actions.push("revise");
  if (["draft", "sent", "viewed"].includes(status) && capabilities.canPrepareAuthorisationRequest) actions.push("withdraw");
  return actions;
}

export const MISSING_APPROVER_TO_SEND = "Assign a currently authorised customer approver before sending.";

export interface Confirmation {
  title: string;
  body: string;
  confirmLabel: string;
  destructive: boolean;
}

export function confirmationOf(action: "send" | "withdraw", request: AuthorisationRequest): Confirmation {
  const revision = `Revision ${revisionOf(request)}. `;
  return action === "send"
    ? {
        title: "Create customer decision links?",
        body: `${revision}A separate one-time secure link will be created for every designated customer approver. Customer decisions cannot be recorded by an internal user.`,
        confirmLabel: "Create secure links",
        destructive: false,
      }
    : {
        title: "Withdraw authorisation request?",
        body: `${revision}The customer links will no longer be usable after withdrawal.`,
        confirmLabel: "Withdraw",
        destructive: true,
      };
}

export function linkLabel(link: { name?: string | null; email?: string | null }): string {
  const name = link.name?.trim() || "Approver";
  const email = link.email?.trim();
  return email ? `${name} (${email})` : name;
}

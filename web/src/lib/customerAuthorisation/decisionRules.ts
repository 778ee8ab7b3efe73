// The decision page's rules, kept apart from the page so they are tested
// without a browser: which decisions may be sent, what is sent, and how the
// request reads.
import type { DecisionAction, DecisionBody, PublicAuthorisationRequest } from "./model";

export const DECLARATION_TEXT =
  "I am the designated customer approver and confirm I have reviewed the current and proposed limits.";
export const REASON_LABEL = "Reason or comments";
export const REASON_HINT = "Required when declining or requesting changes.";
export const UNVALUED_TEXT = "Unvalued";
export const LOAD_FAILED_TEXT = "Unable to load this authorisation request";
export const DECISION_FAILED_TEXT = "The decision could not be recorded";

/** In the order the page offers them. */
export const DECISIONS: readonly { action: DecisionAction; label: string; success: string }[] = [
  { action: "approve", label: "Approve", success: "Authorisation approved." },
  { action: "request-changes", label: "Request changes", success: "Changes requested." },
  { action: "decline", label: "Decline", success: "Authorisation declined." },
];

export function decisionSuccessText(action: DecisionAction): string {
  return DECISIONS.find((d) => d.action === action)!.success;
}

/** Declining or asking for changes must say why; approving may carry a comment. */
function needsReason(action: DecisionAction): boolean {
  return action !== "approve";
}

export interface DecisionFormState {
  declarationAccepted: boolean;
  reason: string;
  sending: boolean;
}

export function decisionEnabled(action: DecisionAction, { declarationAccepted, reason, sending }: DecisionFormState): boolean {
  if (sending || !declarationAccepted) return false;
  return !needsReason(action) || reason.trim() !== "";
}

/** The reason goes only when there is one, trimmed. */
export function decisionBody(action: DecisionAction, reason: string): DecisionBody {
  const trimmed = reason.trim();
  return trimmed === "" ? { action, declarationAccepted: true } : { action, declarationAccepted: true, reason: trimmed };
}

function twoDecimals(major: number, locale: string | undefined): string {
  return new Intl.NumberFormat(locale, { minimumFractionDigits: 2, maximumFractionDigits: 2 }).format(major);
}

/**
 * An amount in its currency with exactly two decimals, the currency named by
 * its code so a customer cannot mistake one dollar for another. Missing
 * amounts read "Unvalued"; a code the platform cannot format follows the
 * plain amount.
 */
export function amountText(minor: number | null | undefined, currency: string | null | undefined, locale?: string): string {
  if (minor === null || minor === undefined || !Number.isFinite(minor)) return UNVALUED_TEXT;
  const major = Object.is(minor / 100, -0) ? 0 : minor / 100;
  const code = currency?.trim().toUpperCase() ?? "";
  if (code === "") return twoDecimals(major, locale);
  try {
    return new Intl.NumberFormat(locale, {
      style: "currency",
      currency: code,
      currencyDisplay: "code",
      minimumFractionDigits: 2,
      maximumFractionDigits: 2,
    }).format(major);
  } catch {
    return `${twoDecimals(major, locale)} ${code}`;
  }
}

/** What the customer is told: the message written for them, else the request's reason. */
export function customerMessage(request: Pick<PublicAuthorisationRequest, "message" | "reason">): string | null {
  for (const text of [request.message, request.reason]) {
    if (text && text.trim() !== "") return text.trim();
  }
  return null;
}

export function approverText({ approverName, approverEmail }: Pick<PublicAuthorisationRequest, "approverName" | "approverEmail">): string {
  const email = approverEmail?.trim();
  return `Designated approver: ${approverName}${email ? ` (${email})` : ""}`;
}

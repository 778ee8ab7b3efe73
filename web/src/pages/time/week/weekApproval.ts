// The approval state of the shown week, as the Week view presents it.
import type { Approval } from "../../../lib/time/approvalsApi";

export type WeekStatus = "not_submitted" | "pending" | "approved" | "rejected";
export type BlockedReason = "running_timer" | "already_pending" | "already_approved";

export interface WeekApprovalSummary {
  status: WeekStatus;
  approval?: Approval;
  canSubmit: boolean;
  blockedReason?: BlockedReason;
  note?: string;
}

export const WEEK_STATUS_LABELS: Record<WeekStatus, string> = {
  not_submitted: "Not submitted",
  pending: "Pending review",
  approved: "Approved",
  rejected: "Rejected",
};

export function weekApprovalSummary(approvals: readonly Approval[], userId: string, weekStart: string, timerRunningInWeek: boolean): WeekApprovalSummary {
  const approval = approvals.find((a) => a.userId === userId && a.weekStart.slice(0, 10) === weekStart);
  const status: WeekStatus = approval?.status ?? "not_submitted";
  const blockedReason: BlockedReason | undefined = timerRunningInWeek
    ? "running_timer"
    : status === "pending"
      ? "already_pending"
      : status === "approved"
        ? "already_approved"
        : undefined;
  return { status, approval, canSubmit: !blockedReason, blockedReason, note: approval?.note ?? undefined };
}

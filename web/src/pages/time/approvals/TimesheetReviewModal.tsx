import { useState } from "react";
import { Banner } from "../../../components/Banner";
import { KpiCard } from "../../../components/KpiCard";
import { Modal } from "../../../components/Modal";
import { Skeleton } from "../../../components/Skeleton";
import { addDaysIso } from "../../../lib/format/dates";
import { formatDuration } from "../../../lib/format/duration";
import type { Approval } from "../../../lib/time/approvalsApi";
import type { ActivityRecord, PhaseRecord, ProjectRecord } from "../../../lib/time/catalogueApi";
import { entryLabelWithWorkItem } from "../../../lib/time/entryRules";
import type { DailyTargetSchedule, TimeEntry } from "../../../lib/time/model";
import { formatPercent, percent, weekMetrics } from "./reviewMetrics";

export interface ReviewData {
  entries: TimeEntry[];
  projects: ProjectRecord[];
  activities: ActivityRecord[];
  phases: PhaseRecord[];
  targets: DailyTargetSchedule[];
}

interface Props {
  approval: Approval;
  memberName?: string;
  data?: ReviewData;
  loading: boolean;
  error?: string;
  nextName?: string;
  readOnly?: boolean;
  onReview: (status: "approved" | "rejected", note: string) => Promise<Approval>;
  onNext?: () => void;
  onClose: () => void;
}

const shortDay = new Intl.DateTimeFormat("en-AU", { weekday: "short", day: "numeric", month: "short", timeZone: "UTC" });
export const weekRange = (weekStart: string) =>
  `${shortDay.format(new Date(`${weekStart}T00:00:00Z`))} – ${shortDay.format(new Date(`${addDaysIso(weekStart, 6)}T00:00:00Z`))}`;
export const statusWord = (status: string) => (status.charAt(0).toUpperCase() + status.slice(1)).replace(/_/g, " ");

function chronological(entries: readonly TimeEntry[]): TimeEntry[] {
  return [...entries].sort((a, b) => {
    if (a.spentDate !== b.spentDate) return a.spentDate < b.spentDate ? -1 : 1;
    const sa = a.startedTime ?? undefined;
    const sb = b.startedTime ?? undefined;
    if (sa && !sb) return -1;
    if (!sa && sb) return 1;
    const ka = sa ?? a.createdAt ?? "";
    const kb = sb ?? b.createdAt ?? "";
    if (ka !== kb) return ka < kb ? -1 : 1;
    return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
  });
}

export function TimesheetReviewModal({ approval, memberName, data, loading, error, nextName, readOnly = false, onReview, onNext, onClose }: Props) {
  const name = memberName ?? "Unknown member";
  const [note, setNote] = useState(approval.note ?? "");
  const [sending, setSending] = useState<"approved" | "rejected" | undefined>();
  const [decided, setDecided] = useState<Approval | undefined>();
  const [outcome, setOutcome] = useState<{ variant: "success" | "info" | "danger"; text: string } | undefined>();
  const current = decided ?? approval;
  const days = Array.from({ length: 7 }, (_, i) => addDaysIso(approval.weekStart, i));
  const metrics = data ? weekMetrics(data.entries, days, data.targets) : undefined;

  const review = async (status: "approved" | "rejected") => {
    setSending(status);
    setOutcome(undefined);
    try {
      const saved = await onReview(status, note);
      setDecided(saved);
      const word = status === "approved" ? "approved" : "rejected";
      setOutcome({
        variant: status === "approved" ? "success" : "info",
        text: `Timesheet ${word}. ${note.trim() ? `Your note will be shown to ${name}.` : ""}`.trim(),
      });
    } catch (failure) {
      const message = failure instanceof Error && failure.message ? failure.message : `Failed to ${status === "approved" ? "approve" : "reject"} timesheet`;
      setOutcome({ variant: "danger", text: message });
    }
    setSending(undefined);
  };

  const projectName = (id: string) => data?.projects.find((p) => p.id === id)?.name ?? "Archived or unavailable project";
  const byProject = new Map<string, TimeEntry[]>();
  for (const e of data?.entries ?? []) byProject.set(e.projectId, [...(byProject.get(e.projectId) ?? []), e]);
  const projectRows = [...byProject.entries()]
    .map(([id, list]) => ({ id, m: weekMetrics(list, [], []) }))
    .sort((a, b) => b.m.recorded - a.m.recorded || (a.id < b.id ? -1 : 1));
  const leaveChangedTargets = !!metrics && metrics.leave > 0 && (metrics.adjustedTotalTarget !== metrics.totalTarget || metrics.adjustedBillableTarget !== metrics.billableTarget);

  return (
    <Modal
      title={
        <>
          Timesheet — {name} <span className="review__dates">{weekRange(approval.weekStart)}</span>{" "}
          <span className={`status-badge status-badge--${current.status}`}>{statusWord(current.status)}</span>
        </>
      }
      onClose={() => !sending && onClose()}
      className="review"
    >
      <button type="button" className="button button--ghost review__close" aria-label="Close timesheet" disabled={!!sending} onClick={onClose}>
        ×
      </button>
      {loading && <Skeleton rows={7} />}
      {error && <Banner variant="danger">{error}</Banner>}
      {outcome && <Banner variant={outcome.variant}>{outcome.text}</Banner>}
      {metrics && data && (
        <>
          <div className="review__cards">
            <KpiCard label="Worked toward target" value={formatDuration(metrics.worked)} detail={`${formatDuration(metrics.adjustedTotalTarget)} adjusted target · ${formatPercent(metrics.totalTargetPct)}`} />
            <KpiCard label="Billable hours" value={formatDuration(metrics.billable)} detail={`${formatDuration(metrics.adjustedBillableTarget)} adjusted target · ${formatPercent(metrics.billableTargetPct)}`} />
            <KpiCard label="Billable mix" value={formatPercent(metrics.billableMixPct, "—")} detail="of worked, paid hours" />
            <KpiCard label="Paid hours" value={formatDuration(metrics.paid)} detail={`${formatDuration(metrics.unpaid)} unpaid excluded`} />
            <KpiCard label="Invoiced hours" value={formatDuration(metrics.invoiced)} detail={`of ${formatDuration(metrics.billable)} billable`} />
            <KpiCard label="Leave / excluded" value={formatDuration(metrics.leave)} detail={`${formatDuration(metrics.paidLeave)} paid · ${formatDuration(metrics.unpaidLeave)} unpaid`} />
          </div>
          {leaveChangedTargets && (
            <Banner variant="info">
              Leave is excluded from worked and billable hours. It reduced the total target from {formatDuration(metrics.totalTarget)} to{" "}
              {formatDuration(metrics.adjustedTotalTarget)} and preserved the configured billable percentage.
            </Banner>
          )}
          <h3 className="review__heading">Hours by project</h3>
          {projectRows.length === 0 ? (
            <p>No project hours recorded.</p>
          ) : (
            <table className="review__table">
              <thead>
                <tr>
                  <th scope="col">Project</th>
                  <th scope="col">Recorded</th>
                  <th scope="col">Worked</th>
                  <th scope="col">Billable</th>
                  <th scope="col">Billable %</th>
                  <th scope="col">Invoiced</th>
                </tr>
              </thead>
              <tbody>
                {projectRows.map(({ id, m }) => (
                  <tr key={id}>
                    <th scope="row">{projectName(id)}</th>
                    <td>{formatDuration(m.recorded)}</td>
                    <td>{formatDuration(m.worked)}</td>
                    <td>{formatDuration(m.billable)}</td>
                    <td>{formatPercent(percent(m.billable, m.worked), "—")}</td>
                    <td>{formatDuration(m.invoiced)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
          <h3 className="review__heading">Entries — chronological</h3>
          {data.entries.length === 0 ? (
            <p>
              <strong>No time entries</strong> — This submitted week contains no time entries.
            </p>
          ) : (
            <table className="review__table">
              <thead>
                <tr>
                  <th scope="col">Date / time</th>
                  <th scope="col">Project</th>
                  <th scope="col">Activity</th>
                  <th scope="col">Notes</th>
                  <th scope="col">Treatment</th>
                  <th scope="col">Hours</th>
                </tr>
              </thead>
              <tbody>
                {chronological(data.entries).map((e) => {
                  const activity = data.activities.find((a) => a.id === e.taskId)?.name ?? "Unknown activity";
                  const leave = e.productive === false;
                  const badges = [
                    e.billable && !leave ? "Billable" : undefined,
                    e.paid === false ? "Unpaid" : undefined,
                    leave ? "Leave / excluded" : undefined,
                    e.invoiceId ? "Invoiced" : undefined,
                    e.paid !== false && !e.billable && !leave ? "Internal" : undefined,
                  ].filter((b): b is string => !!b);
                  return (
                    <tr key={e.id}>
                      <td>
                        {shortDay.format(new Date(`${e.spentDate.slice(0, 10)}T00:00:00Z`))}
                        {(e.startedTime || e.endedTime) && (
                          <div className="review__muted">
                            {(e.startedTime ?? "—").slice(0, 5)}–{e.endedTime ? e.endedTime.slice(0, 5) : "—"}
                          </div>
                        )}
                      </td>
                      <td>
                        {projectName(e.projectId)}
                        {e.phaseId && <div className="review__muted">{data.phases.find((p) => p.id === e.phaseId)?.name}</div>}
                      </td>
                      <td>{entryLabelWithWorkItem(e.workItemName, activity)}</td>
                      <td>{e.notes || "—"}</td>
                      <td>
                        {badges.map((b) => (
                          <span key={b} className="status-badge">
                            {b}
                          </span>
                        ))}
                      </td>
                      <td>{formatDuration(e.hoursSeconds)}</td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          )}
        </>
      )}
      {readOnly ? (
        current.note && (
          <p>
            <strong>Approval note</strong> {current.note}
          </p>
        )
      ) : (
        <label className="field">
          <span className="field__label">Note to {name} (optional)</span>
          <textarea
            className="field__control"
            rows={2}
            placeholder="Add context, thanks, or changes needed…"
            value={note}
            disabled={!!decided}
            onChange={(e) => setNote(e.target.value)}
          />
          <span className="field__hint">The note is shown with this week’s approval status.</span>
        </label>
      )}
      <div className="dialog__actions">
        <button type="button" className="button button--secondary" onClick={onClose} disabled={!!sending}>
          Close
        </button>
        {(readOnly || decided) && onNext && nextName !== undefined ? (
          <button type="button" className="button button--primary" onClick={onNext}>
            Next timesheet — {nextName}
          </button>
        ) : (
          !readOnly &&
          !decided && (
            <>
              {current.status !== "rejected" && (
                <button type="button" className="button button--danger" disabled={loading || !data || !!sending} onClick={() => void review("rejected")}>
                  {sending === "rejected" ? "Rejecting…" : "Reject"}
                </button>
              )}
              {current.status !== "approved" && (
                <button type="button" className="button button--primary" disabled={loading || !data || !!sending} onClick={() => void review("approved")}>
                  {sending === "approved" ? "Approving…" : "Approve"}
                </button>
              )}
            </>
          )
        )}
      </div>
    </Modal>
  );
}

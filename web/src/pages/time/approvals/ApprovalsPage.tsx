import { useCallback, useEffect, useState } from "react";
import { Banner } from "../../../components/Banner";
import { EmptyState } from "../../../components/EmptyState";
import { PageHeader } from "../../../components/PageChrome";
import { Skeleton } from "../../../components/Skeleton";
import { formatDate } from "../../../lib/format/dates";
import { isString, oneOf, usePersistedFilter } from "../../../lib/hooks/usePersistedFilter";
import { useSession } from "../../../lib/session/useSession";
import { isManagerRole } from "../../../lib/types";
import { approveWeek, listApprovals, listMemberNames, rejectWeek, type Approval, type MemberName } from "../../../lib/time/approvalsApi";
import { TimesheetReviewModal, statusWord, weekRange } from "./TimesheetReviewModal";
import { useTimesheetReview } from "./useTimesheetReview";
import "./approvals.css";

const STATUS_CHOICES = ["pending", "approved", "rejected", "all"] as const;
type StatusChoice = (typeof STATUS_CHOICES)[number];
const STATUS_LABELS: Record<StatusChoice, string> = { pending: "Pending", approved: "Approved", rejected: "Rejected", all: "All statuses" };

export default function ApprovalsPage() {
  const session = useSession();
  const reviewer = isManagerRole(session?.org.role);
  const [person, setPerson] = usePersistedFilter("approvals.person", "", isString);
  const [status, setStatus] = usePersistedFilter<StatusChoice>("approvals.status", "pending", oneOf(STATUS_CHOICES));
  const [approvals, setApprovals] = useState<Approval[] | undefined>();
  const [members, setMembers] = useState<MemberName[]>([]);
  const [error, setError] = useState<string | undefined>();
  const [open, setOpen] = useState<Approval | undefined>();
  const { reviewOf, load: loadReview, forget: forgetReview } = useTimesheetReview();
  const [generation, setGeneration] = useState(0);

  useEffect(() => {
    if (!reviewer) return;
    let live = true;
    listApprovals({ status: status === "all" ? undefined : status, user_id: person || undefined }).then(
      (list) => {
        if (!live) return;
        setApprovals(list);
        setError(undefined);
      },
      (failure: unknown) => live && setError(failure instanceof Error && failure.message ? failure.message : "Failed to load approvals"),
    );
    return () => {
      live = false;
    };
  }, [reviewer, status, person, generation]);

  useEffect(() => {
    if (!reviewer) return;
    listMemberNames().then(setMembers, () => {});
  }, [reviewer]);

  const openReview = useCallback(
    (approval: Approval) => {
      setOpen(approval);
      loadReview(approval);
    },
    [loadReview],
  );

  if (!reviewer) {
    return (
      <div className="approvals-page">
        <PageHeader title="Approvals" subtitle="Review and decide submitted timesheets." />
        <Banner variant="info">You need admin or manager access to view the approvals queue.</Banner>
      </div>
    );
  }

  const nameOf = (userId: string) => members.find((m) => m.id === userId)?.name;
  const next = open ? approvals?.find((a) => a.status === "pending" && a.id !== open.id) : undefined;
  const count = approvals?.length ?? 0;
  const review = open ? reviewOf(open) : undefined;

  return (
    <div className="approvals-page">
      <PageHeader title="Approvals" subtitle={approvals ? `${count} timesheet week${count === 1 ? "" : "s"} in this view.` : "Review and decide submitted timesheets."} />
      <div className="approvals-page__filters" role="group" aria-label="Filters">
        <label className="field">
          <span className="field__label">Person</span>
          <select className="field__control" value={person} onChange={(e) => setPerson(e.target.value)}>
            <option value="">All people</option>
            {members.map((m) => (
              <option key={m.id} value={m.id}>
                {m.name}
              </option>
            ))}
          </select>
        </label>
        <label className="field">
          <span className="field__label">Status</span>
          <select className="field__control" value={status} onChange={(e) => setStatus(e.target.value as StatusChoice)}>
            {STATUS_CHOICES.map((s) => (
              <option key={s} value={s}>
                {STATUS_LABELS[s]}
              </option>
            ))}
          </select>
        </label>
      </div>
      {error && <Banner variant="danger">{error}</Banner>}
      {!approvals ? (
        error ? null : <Skeleton rows={5} />
      ) : approvals.length === 0 ? (
        <EmptyState title="No weeks to review" description="Submitted timesheet weeks will appear here for approval." />
      ) : (
        <div className="approvals-page__scroller">
          <table className="approvals-table">
            <thead>
              <tr>
                <th scope="col">Person</th>
                <th scope="col">Week</th>
                <th scope="col">Status</th>
                <th scope="col">Submitted</th>
                <th scope="col">Reviewed</th>
                <th scope="col">Note</th>
                <th scope="col">
                  <span className="visually-hidden">Actions</span>
                </th>
              </tr>
            </thead>
            <tbody>
              {approvals.map((a) => (
                <tr key={a.id}>
                  <td>
                    <button type="button" className="approvals-table__person" onClick={() => openReview(a)}>
                      {nameOf(a.userId) ?? "—"}
                    </button>
                  </td>
                  <td>{weekRange(a.weekStart)}</td>
                  <td>
                    <span className={`status-badge status-badge--${a.status}`}>{statusWord(a.status)}</span>
                  </td>
                  <td>{formatDate(a.submittedAt ? new Date(a.submittedAt) : null)}</td>
                  <td>{formatDate(a.reviewedAt ? new Date(a.reviewedAt) : null)}</td>
                  <td>{a.note || "—"}</td>
                  <td>
                    <button type="button" className={`button ${a.status === "pending" ? "button--primary" : "button--secondary"}`} onClick={() => openReview(a)}>
                      {a.status === "pending" ? "Review timesheet" : "Open timesheet"}
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
      {open && review && (
        <TimesheetReviewModal
          key={open.id}
          approval={open}
          memberName={nameOf(open.userId)}
          data={review.data}
          loading={review.loading}
          error={review.error}
          nextName={next ? (nameOf(next.userId) ?? "Unknown member") : undefined}
          onReview={async (decision, note) => {
            const saved = decision === "approved" ? await approveWeek(open.id, note) : await rejectWeek(open.id, note);
            setApprovals((list) => list?.map((a) => (a.id === saved.id ? saved : a)));
            setGeneration((g) => g + 1);
            return saved;
          }}
          onNext={next ? () => openReview(next) : undefined}
          onClose={() => {
            setOpen(undefined);
            forgetReview();
          }}
        />
      )}
    </div>
  );
}

import { useId, useState } from "react";
import { Banner } from "../../components/Banner";
import { ConfirmDialog } from "../../components/ConfirmDialog";
import {
  ACTION_LABELS,
  MISSING_APPROVER_TO_SEND,
  confirmationOf,
  lineText,
  linkLabel,
  requestActions,
  requestTitle,
  scopeName,
  splitRequests,
  statusLabel,
} from "../../lib/clients/authorisation";
import { sendAuthorisationRequest, withdrawAuthorisationRequest, type DecisionLink } from "../../lib/clients/authorisationApi";
import type { AuthorisationRequest, ClientDashboard } from "../../lib/clients/schemas";
import { formatDate } from "../../lib/format/dates";
import { useFocusLater } from "../../lib/hooks/useFocusLater";
import { newIdempotencyKey } from "../../lib/idempotency";
import { ApiError } from "../../lib/api/client";
import { failureText } from "../../lib/projects/failureText";
import { keyOutlivesFailure } from "../../lib/templates/templateStart";
import { SectionCard } from "./SectionCard";
import "./authorisations.css";

export const UPDATE_FAILED = "Failed to update authorisation request";

interface Props {
  dashboard: ClientDashboard;
  onNew: () => void;
  onRevise: (request: AuthorisationRequest) => void;
  onChanged: () => Promise<void>;
}

interface Pending {
  action: "send" | "withdraw";
  request: AuthorisationRequest;
  /** One key per action on a request, kept for a retry after an unknown outcome. */
  key: string;
}

const dateOf = (iso: string | null | undefined) => (iso ? formatDate(new Date(iso)) : undefined);

function RequestDates({ request }: { request: AuthorisationRequest }) {
  const dates = [
    ["Created", dateOf(request.createdAt)],
    ["Sent", dateOf(request.sentAt)],
    ["Viewed", dateOf(request.viewedAt)],
  ].filter(([, date]) => date);
  return (
    <>
      {dates.map(([label, date]) => (
        <div key={label}>{`${label} ${date}`}</div>
      ))}
    </>
  );
}

interface TableProps {
  caption: string;
  requests: readonly AuthorisationRequest[];
  dashboard: ClientDashboard;
  onAction: (action: "send" | "revise" | "withdraw", request: AuthorisationRequest) => void;
  /** Whether a send of this request still waits for a usable answer. */
  sendUnsettled: (request: AuthorisationRequest) => boolean;
}

function RequestsTable({ caption, requests, dashboard, onAction, sendUnsettled }: TableProps) {
  const tableId = useId();
  if (requests.length === 0) return <p className="client-section__empty">None.</p>;
  return (
    <div className="client-table__scroller">
      <table className="client-table">
        <caption className="visually-hidden">{caption}</caption>
        <thead>
          <tr>
            <th scope="col">Request</th>
            <th scope="col">Status</th>
            <th scope="col">Customer approvers</th>
            <th scope="col">Scope increases</th>
            <th scope="col">Dates</th>
            <th scope="col">
              <span className="visually-hidden">Actions</span>
            </th>
          </tr>
        </thead>
        <tbody>
          {requests.map((request) => {
            const titleId = `${tableId}-${request.id}`;
            const approverNames = request.approvers.map((a) => a.name?.trim()).filter(Boolean);
            return (
              <tr key={request.id}>
                <td>
                  <div id={titleId} className="client-table__name">
                    {requestTitle(request, dashboard.projects)}
                  </div>
                  {request.reason && <div>{request.reason}</div>}
                  {request.supersedesRequestId && <div className="client-table__muted">Supersedes an earlier frozen revision</div>}
                </td>
                <td>
                  <span className={`client-badge authorisation-status authorisation-status--${request.status}`}>{statusLabel(request.status)}</span>
                </td>
                <td>
                  {approverNames.length > 0 ? (
                    approverNames.join(", ")
                  ) : (
                    <span className="authorisation-form__warning">
                      <span aria-hidden="true">⚠ </span>Missing approver
                    </span>
                  )}
                </td>
                <td>
                  {request.lines.map((line, index) => (
                    <div key={line.id ?? `${line.poolId}-${index}`} className="authorisation-line">
                      <div>{scopeName(line.scopeId, line.scopeName, dashboard.commercialScopes, dashboard.authorisationPools)}</div>
                      <div className="client-table__muted">{lineText(line)}</div>
                    </div>
                  ))}
                </td>
                <td>
                  <RequestDates request={request} />
                </td>
                <td className="client-table__actions">
                  {requestActions(request.status, dashboard.capabilities, sendUnsettled(request)).map((action) => (
                    <button
                      key={action}
                      type="button"
                      className={`button ${action === "withdraw" ? "button--ghost" : "button--secondary"}`}
                      aria-describedby={titleId}
                      onClick={() => onAction(action, request)}
                    >
                      {ACTION_LABELS[action]}
                    </button>
                  ))}
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}

/**
 * The client's customer authorisation requests. Decision links come back
 * only from the send call: they live in this component's state until it goes
 * away or they are dismissed, and are never stored.
 */
export function AuthorisationRequestsSection({ dashboard, onNew, onRevise, onChanged }: Props) {
  const [showHistory, setShowHistory] = useState(false);
  const [pending, setPending] = useState<Pending | undefined>();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | undefined>();
  const [notice, setNotice] = useState<string | undefined>();
  const [links, setLinks] = useState<DecisionLink[] | undefined>();
  const historyId = useId();
  // Keys of actions whose outcome is unknown (no answer, a 5xx, a reply that
  // cannot be read): retrying one reuses its key, so the Service applies it
  // once, and a send that went through still gets its links shown.
  const [unsettledKeys, setUnsettledKeys] = useState<ReadonlyMap<string, string>>(() => new Map());
  const keepKey = (slot: string, key: string | undefined) =>
    setUnsettledKeys((current) => {
      const next = new Map(current);
      if (key) next.set(slot, key);
      else next.delete(slot);
      return next;
    });
  const sendUnsettled = (request: AuthorisationRequest) => unsettledKeys.has(`send:${request.id}`);
  // The confirmation closes and the row's buttons may go: the links just made
  // (shown once) take the focus after a send, the section heading after a
  // withdrawal, so keyboard users do not land on the page body.
  const { register, focusLater } = useFocusLater();
  const { open, closed } = splitRequests(dashboard.authorisationRequests);
  const canPrepare = dashboard.capabilities.canPrepareAuthorisationRequest;

  const onAction = (action: "send" | "revise" | "withdraw", request: AuthorisationRequest) => {
    setNotice(undefined);
    if (action === "revise") return onRevise(request);
    if (action === "send" && request.approvers.length === 0) return setNotice(MISSING_APPROVER_TO_SEND);
    setPending({ action, request, key: unsettledKeys.get(`${action}:${request.id}`) ?? newIdempotencyKey() });
  };

  const confirm = async () => {
    if (!pending) return;
    const { action, request, key } = pending;
    const slot = `${action}:${request.id}`;
    setBusy(true);
    setError(undefined);
    try {
      if (action === "send") setLinks(await sendAuthorisationRequest(dashboard.client.id, request.id, key));
      else await withdrawAuthorisationRequest(dashboard.client.id, request.id, key);
      focusLater(action === "send" ? "links" : "heading");
      keepKey(slot, undefined);
    } catch (failure) {
      keepKey(slot, keyOutlivesFailure(failure instanceof ApiError ? failure.status : undefined) ? key : undefined);
      setError(failureText(failure, UPDATE_FAILED));
    } finally {
      setBusy(false);
      setPending(undefined);
    }
    await onChanged();
  };

  const confirmation = pending && confirmationOf(pending.action, pending.request);

  return (
    <SectionCard
      id="authorisations"
      title="Customer authorisation requests"
      headingRef={register("heading")}
      note="Positive T&M limit increases; decisions are made only through customer-authenticated links"
      actions={
        canPrepare && (
          <button type="button" className="button button--secondary" onClick={onNew}>
            Request additional authorisation
          </button>
        )
      }
    >
      {links && (
        <Banner variant="info" onDismiss={() => setLinks(undefined)}>
          <p ref={register("links")} className="authorisation-links__title" tabIndex={-1}>
            Secure customer links (shown once)
          </p>
          <ul className="authorisation-links">
            {links.map((link) => (
              <li key={link.url}>
                <a href={link.url} target="_blank" rel="noopener noreferrer">
                  {linkLabel(link)}
                </a>
              </li>
            ))}
          </ul>
        </Banner>
      )}
      {notice && (
        <Banner variant="warning" onDismiss={() => setNotice(undefined)}>
          {notice}
        </Banner>
      )}
      {error && (
        <Banner variant="danger" onDismiss={() => setError(undefined)}>
          {error}
        </Banner>
      )}
      <h3 className="client-section__subtitle">Open {open.length}</h3>
      <RequestsTable caption="Open authorisation requests" requests={open} dashboard={dashboard} onAction={onAction} sendUnsettled={sendUnsettled} />
      <div>
        <button
          type="button"
          className="button button--ghost"
          aria-expanded={showHistory}
          aria-controls={historyId}
          onClick={() => setShowHistory((shown) => !shown)}
        >
          Decision and revision history ({closed.length})
        </button>
      </div>
      <div id={historyId} hidden={!showHistory}>
        {showHistory && <RequestsTable caption="Decision and revision history" requests={closed} dashboard={dashboard} onAction={onAction} sendUnsettled={sendUnsettled} />}
      </div>
      {pending && confirmation && (
        <ConfirmDialog
          title={confirmation.title}
          body={confirmation.body}
          confirmLabel={confirmation.confirmLabel}
          destructive={confirmation.destructive}
          busy={busy}
          busyLabel="Saving…"
          onConfirm={() => void confirm()}
          onCancel={() => setPending(undefined)}
        />
      )}
    </SectionCard>
  );
}

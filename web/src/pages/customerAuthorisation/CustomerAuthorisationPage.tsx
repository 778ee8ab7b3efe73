// The page a customer's approver opens from a decision link, without an
// account. It stands alone: no session, no organisation settings and no
// application frame, so its chunk stays small and a signed-out browser never
// meets the sign-in page. Everything it knows comes from the link's token.
import { useEffect, useId, useRef, useState } from "react";
import { useParams } from "react-router";
import { useFocusLater } from "../../lib/hooks/useFocusLater";
import { decideCustomerAuthorisation, getCustomerAuthorisation } from "../../lib/customerAuthorisation/api";
import {
  amountText,
  approverText,
  customerMessage,
  DECISION_FAILED_TEXT,
  decisionEnabled,
  DECISIONS,
  decisionSuccessText,
  DECLARATION_TEXT,
  LOAD_FAILED_TEXT,
  REASON_HINT,
  REASON_LABEL,
} from "../../lib/customerAuthorisation/decisionRules";
import type { DecisionAction, PublicAuthorisationRequest } from "../../lib/customerAuthorisation/model";
import { publicFailureText } from "../../lib/customerAuthorisation/publicRequest";
import "./customerAuthorisation.css";

export const LOADING_TEXT = "Loading authorisation request…";
const LINES_CAPTION = "Requested limit increases";

type LoadState = { kind: "loading" } | { kind: "failed"; message: string } | { kind: "loaded"; request: PublicAuthorisationRequest };

function useAuthorisationRequest(token: string) {
  const [state, setState] = useState<LoadState>({ kind: "loading" });
  useEffect(() => {
    let current = true;
    getCustomerAuthorisation(token).then(
      (request) => current && setState({ kind: "loaded", request }),
      (error: unknown) => current && setState({ kind: "failed", message: publicFailureText(error, LOAD_FAILED_TEXT) }),
    );
    return () => {
      current = false;
    };
  }, [token]);
  const replace = (request: PublicAuthorisationRequest) => setState({ kind: "loaded", request });
  return { state, replace };
}

function LinesTable({ lines }: { lines: PublicAuthorisationRequest["lines"] }) {
  const named = lines.some((line) => line.scopeName?.trim());
  return (
    // On a phone the table scrolls sideways: the scroller takes the focus so
    // a keyboard can scroll it too.
    <div className="customer-auth__table-scroller" role="region" aria-label={LINES_CAPTION} tabIndex={0}>
      <table className="customer-auth__table">
        <caption className="visually-hidden">{LINES_CAPTION}</caption>
        <thead>
          <tr>
            {named && <th scope="col">Scope</th>}
            <th scope="col">Current limit</th>
            <th scope="col">Increase</th>
            <th scope="col">Proposed limit</th>
            <th scope="col">Used</th>
          </tr>
        </thead>
        <tbody>
          {lines.map((line, index) => (
            <tr key={`${line.scopeId}-${index}`}>
              {named && <th scope="row">{line.scopeName?.trim() || "—"}</th>}
              <td>{amountText(line.currentLimitMinor, line.currency)}</td>
              <td>{amountText(line.requestedIncreaseMinor, line.currency)}</td>
              <td>{amountText(line.proposedLimitMinor, line.currency)}</td>
              <td>{amountText(line.feesUsedMinor, line.currency)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

function RequestDetails({ request }: { request: PublicAuthorisationRequest }) {
  const message = customerMessage(request);
  return (
    <section className="customer-auth__request" aria-labelledby="customer-auth-request-title">
      <h2 id="customer-auth-request-title" className="customer-auth__request-title">
        {request.title}
      </h2>
      {message && <p className="customer-auth__message">{message}</p>}
      <p className="customer-auth__approver">{approverText(request)}</p>
      <LinesTable lines={request.lines} />
    </section>
  );
}

function DecisionForm({ token, onDecided }: { token: string; onDecided: (action: DecisionAction, request: PublicAuthorisationRequest | null) => void }) {
  const [declarationAccepted, setDeclarationAccepted] = useState(false);
  const [reason, setReason] = useState("");
  const [sending, setSending] = useState<DecisionAction | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  // A second click can arrive before the disabled buttons are drawn.
  const inFlight = useRef(false);
  // The clicked button was disabled while sending, which drops the focus on
  // the page body: a refusal hands it back so the customer can try again.
  const { register, focusLater } = useFocusLater();
  const hintId = useId();
  const reasonId = useId();
  const state = { declarationAccepted, reason, sending: sending !== null };

  const decide = async (action: DecisionAction) => {
    if (inFlight.current || !decisionEnabled(action, state)) return;
    inFlight.current = true;
    setSending(action);
    setFailure(null);
    try {
      const updated = await decideCustomerAuthorisation(token, action, reason);
      onDecided(action, updated);
    } catch (error) {
      focusLater(action);
      setFailure(publicFailureText(error, DECISION_FAILED_TEXT));
      setSending(null);
      inFlight.current = false;
    }
  };

  return (
    <form className="customer-auth__form" aria-label="Decision" aria-busy={sending !== null} onSubmit={(event) => event.preventDefault()}>
      <label className="customer-auth__declaration">
        <input type="checkbox" checked={declarationAccepted} onChange={(event) => setDeclarationAccepted(event.target.checked)} />
        <span>{DECLARATION_TEXT}</span>
      </label>
      <div className="field">
        <label className="field__label" htmlFor={reasonId}>
          {REASON_LABEL}
        </label>
        <textarea
          id={reasonId}
          className="field__control customer-auth__reason"
          rows={4}
          value={reason}
          aria-describedby={hintId}
          onChange={(event) => setReason(event.target.value)}
        />
        <p id={hintId} className="field__hint">
          {REASON_HINT}
        </p>
      </div>
      {failure && (
        <p className="customer-auth__alert" role="alert">
          {failure}
        </p>
      )}
      <div className="customer-auth__actions">
        {DECISIONS.map(({ action, label }) => (
          <button
            key={action}
            ref={register(action)}
            type="button"
            className={`button ${action === "approve" ? "button--primary" : action === "decline" ? "button--danger" : "button--secondary"}`}
            disabled={!decisionEnabled(action, state)}
            onClick={() => void decide(action)}
          >
            {sending === action ? "Saving…" : label}
          </button>
        ))}
      </div>
    </form>
  );
}

function DecisionRecorded({ action }: { action: DecisionAction }) {
  const ref = useRef<HTMLParagraphElement>(null);
  // The form the focus was in is gone: the outcome takes it, so keyboard and
  // screen-reader users land on what happened.
  useEffect(() => ref.current?.focus(), []);
  return (
    <p ref={ref} className="customer-auth__outcome" role="status" tabIndex={-1}>
      {decisionSuccessText(action)}
    </p>
  );
}

function DecisionPage({ token }: { token: string }) {
  const { state, replace } = useAuthorisationRequest(token);
  const [decided, setDecided] = useState<DecisionAction | null>(null);

  const onDecided = (action: DecisionAction, updated: PublicAuthorisationRequest | null) => {
    if (updated) replace(updated);
    setDecided(action);
  };

  return (
    <main className="customer-auth" aria-labelledby="customer-auth-title">
      <div className="customer-auth__card">
        <header className="customer-auth__header">
          <h1 id="customer-auth-title" className="customer-auth__title">
            Customer authorisation
          </h1>
          {state.kind === "loaded" && (
            <p className="customer-auth__subtitle">
              {state.request.clientName} · {state.request.projectName}
            </p>
          )}
        </header>
        {state.kind === "loading" && (
          <p className="customer-auth__loading" role="status">
            {LOADING_TEXT}
          </p>
        )}
        {state.kind === "failed" && (
          <p className="customer-auth__alert" role="alert">
            {state.message}
          </p>
        )}
        {state.kind === "loaded" && (
          <>
            <RequestDetails request={state.request} />
            {decided ? <DecisionRecorded action={decided} /> : <DecisionForm token={token} onDecided={onDecided} />}
          </>
        )}
      </div>
    </main>
  );
}

export default function CustomerAuthorisationPage() {
  const { token = "" } = useParams();
  // Another link is another request: nothing of the previous one's form survives.
  return <DecisionPage key={token} token={token} />;
}

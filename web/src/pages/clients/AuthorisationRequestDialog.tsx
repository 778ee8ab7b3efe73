import { useEffect, useId, useRef, useState, type FormEvent } from "react";
import { Modal } from "../../components/Modal";
import {
  eligibleProjects,
  emptyRequestForm,
  formTitle,
  offeredApprovers,
  poolSummary,
  poolsOfProject,
  previewOf,
  readRequestForm,
  requestBody,
  revisionFormValues,
  scopeName,
  startingProjectId,
  type AuthorisationRequestBody,
  type FormProblem,
  type LineDraft,
  type Preview,
  type RequestLineBody,
  type RequestFormValues,
} from "../../lib/clients/authorisation";
import { createAuthorisationRequest, reviseAuthorisationRequest } from "../../lib/clients/authorisationApi";
import type { AuthorisationRequest, ClientDashboard } from "../../lib/clients/schemas";
import { useFocusLater } from "../../lib/hooks/useFocusLater";
import { newIdempotencyKey } from "../../lib/idempotency";
import { ApiError } from "../../lib/api/client";
import { failureText } from "../../lib/projects/failureText";
import { keyOutlivesFailure } from "../../lib/templates/templateStart";
import "./authorisations.css";

export const SAVE_FAILED = "Failed to save authorisation request";

interface Props {
  dashboard: ClientDashboard;
  /** The changes-requested request this form revises. */
  revised?: AuthorisationRequest;
  /** The project the form was opened for (a projects table row). */
  projectId?: string;
  onSaved: () => Promise<void>;
  onClose: () => void;
}

const NO_LINE: LineDraft = { selected: false, increase: "", forecast: "" };

function initialValues(dashboard: ClientDashboard, revised: AuthorisationRequest | undefined, openedFor: string | undefined): RequestFormValues {
  if (revised) return revisionFormValues(revised);
  return emptyRequestForm(startingProjectId(eligibleProjects(dashboard), undefined, openedFor));
}

/**
 * The request form with its customer preview. A retried save of the same
 * request after an unknown outcome reuses its idempotency key, so a save whose
 * answer was lost is not applied twice; a changed request, or one after a
 * plain refusal, gets a fresh key.
 */
export function AuthorisationRequestDialog({ dashboard, revised, projectId, onSaved, onClose }: Props) {
  const [values, setValues] = useState(() => initialValues(dashboard, revised, projectId));
  const [now] = useState(() => new Date());
  const [problem, setProblem] = useState<FormProblem | undefined>();
  const [saveError, setSaveError] = useState<string | undefined>();
  const [busy, setBusy] = useState(false);
  // The save button was disabled while saving, which drops the focus on the
  // page body: a refusal hands it to its message, still inside the dialog.
  const { register, focusLater } = useFocusLater();
  const [preview, setPreview] = useState<Preview | undefined>();
  const lastAttempt = useRef<{ request: string; key: string } | undefined>(undefined);
  const previewHeading = useRef<HTMLHeadingElement>(null);
  const previewButton = useRef<HTMLButtonElement>(null);
  const returnFromPreview = useRef(false);
  const id = useId();
  const fieldId = (name: string) => `${id}-${name}`;
  const problemId = fieldId("problem");

  const eligible = eligibleProjects(dashboard);
  // A revision keeps its project even when it no longer qualifies for new requests.
  const projectChoices =
    revised && !eligible.some((p) => p.id === values.projectId)
      ? dashboard.projects.filter((p) => p.id === values.projectId)
      : eligible;
  const pools = poolsOfProject(dashboard.authorisationPools, values.projectId);
  const approvers = offeredApprovers(dashboard.contacts, values.projectId, now);

  useEffect(() => {
    if (preview) previewHeading.current?.focus();
    else if (returnFromPreview.current) {
      returnFromPreview.current = false;
      previewButton.current?.focus();
    }
  }, [preview]);

  const update = (patch: Partial<RequestFormValues>) => setValues((current) => ({ ...current, ...patch }));
  const updateLine = (poolId: string, patch: Partial<LineDraft>) =>
    setValues((current) => ({ ...current, lines: { ...current.lines, [poolId]: { ...(current.lines[poolId] ?? NO_LINE), ...patch } } }));
  const toggleApprover = (contactId: string, on: boolean) =>
    setValues((current) => ({
      ...current,
      approverContactIds: on ? [...current.approverContactIds, contactId] : current.approverContactIds.filter((c) => c !== contactId),
    }));

  /** Checks the form; shows the first problem (in the editor) and returns the lines when it passes. */
  const validated = () => {
    const reading = readRequestForm(values, dashboard.authorisationPools);
    if (!reading.ok) {
      setProblem(reading.problem);
      setPreview(undefined);
      return undefined;
    }
    setProblem(undefined);
    return reading.lines;
  };

  const showPreview = () => {
    const lines = validated();
    if (lines) setPreview(previewOf(dashboard.client.name, values, lines, dashboard.authorisationPools, dashboard.commercialScopes));
  };

  const keyedBody = (lines: RequestLineBody[]): AuthorisationRequestBody => {
    const body = requestBody(values, lines, approvers.map((a) => a.contactId), "");
    const request = JSON.stringify({ ...body, revising: revised?.id ?? null });
    const key = lastAttempt.current?.request === request ? lastAttempt.current.key : newIdempotencyKey();
    lastAttempt.current = { request, key };
    return { ...body, idempotencyKey: key };
  };

  const save = async (event: FormEvent) => {
    event.preventDefault();
    const lines = validated();
    if (!lines) return;
    const body = keyedBody(lines);
    setBusy(true);
    setSaveError(undefined);
    try {
      if (revised) await reviseAuthorisationRequest(dashboard.client.id, revised.id, body);
      else await createAuthorisationRequest(dashboard.client.id, body);
      await onSaved();
      onClose();
    } catch (failure) {
      // A plain refusal created nothing: the corrected request gets its own key.
      if (!keyOutlivesFailure(failure instanceof ApiError ? failure.status : undefined)) lastAttempt.current = undefined;
      focusLater("saveError");
      setSaveError(failureText(failure, SAVE_FAILED));
      setBusy(false);
    }
  };

  /** The inputs a problem is about are marked invalid and described by its message. */
  const describedBy = (field: FormProblem["field"]) =>
    problem?.field === field ? { "aria-invalid": true, "aria-describedby": problemId } : {};

  const editor = (
    <div className="client-form">
      <div className="field">
        <label className="field__label" htmlFor={fieldId("project")}>
          Project
        </label>
        <select
          id={fieldId("project")}
          className="field__control"
          value={values.projectId}
          disabled={Boolean(revised)}
          onChange={(event) => update({ projectId: event.target.value, lines: {}, approverContactIds: [] })}
          {...describedBy("projectReason")}
          data-autofocus={revised ? undefined : true}
        >
          {projectChoices.length === 0 && <option value="">No eligible project</option>}
          {projectChoices.map((project) => (
            <option key={project.id} value={project.id}>
              {project.name}
            </option>
          ))}
        </select>
      </div>

      <fieldset className="client-form__fieldset" {...(problem && problem.field !== "projectReason" ? { "aria-describedby": problemId } : {})}>
        <legend className="field__label">Authorisation increases</legend>
        {pools.length === 0 ? (
          <p className="client-section__empty">No eligible T&amp;M authorisation pools for this project.</p>
        ) : (
          pools.map((pool) => {
            const line = values.lines[pool.id] ?? NO_LINE;
            const name = scopeName(pool.scopeId, pool.scopeName, dashboard.commercialScopes);
            const currency = pool.currency ?? dashboard.client.currency;
            return (
              <div key={pool.id} className="authorisation-form__pool">
                <label className="client-form__check">
                  <input
                    type="checkbox"
                    checked={line.selected}
                    onChange={(event) => updateLine(pool.id, { selected: event.target.checked })}
                    aria-describedby={fieldId(`${pool.id}-summary`)}
                  />
                  {name}
                </label>
                <p id={fieldId(`${pool.id}-summary`)} className="client-table__muted">
                  {poolSummary(pool)}
                </p>
                {line.selected && (
                  <div className="client-form__dates">
                    <div className="field">
                      <label className="field__label" htmlFor={fieldId(`${pool.id}-increase`)}>
                        Increase ({currency})
                      </label>
                      <input
                        id={fieldId(`${pool.id}-increase`)}
                        className="field__control"
                        type="text"
                        inputMode="decimal"
                        autoComplete="off"
                        value={line.increase}
                        onChange={(event) => updateLine(pool.id, { increase: event.target.value })}
                        {...describedBy("lines")}
                      />
                    </div>
                    <div className="field">
                      <label className="field__label" htmlFor={fieldId(`${pool.id}-forecast`)}>
                        Forecast ({currency}, optional)
                      </label>
                      <input
                        id={fieldId(`${pool.id}-forecast`)}
                        className="field__control"
                        type="text"
                        inputMode="decimal"
                        autoComplete="off"
                        value={line.forecast}
                        onChange={(event) => updateLine(pool.id, { forecast: event.target.value })}
                        {...describedBy("forecast")}
                      />
                    </div>
                  </div>
                )}
              </div>
            );
          })
        )}
      </fieldset>

      <div className="field">
        <label className="field__label" htmlFor={fieldId("reason")}>
          Reason
        </label>
        <textarea
          id={fieldId("reason")}
          className="field__control"
          rows={3}
          value={values.reason}
          onChange={(event) => update({ reason: event.target.value })}
          {...describedBy("projectReason")}
          data-autofocus={revised ? true : undefined}
        />
      </div>
      <div className="field">
        <label className="field__label" htmlFor={fieldId("message")}>
          Customer message
        </label>
        <textarea id={fieldId("message")} className="field__control" rows={3} value={values.message} onChange={(event) => update({ message: event.target.value })} />
      </div>

      <fieldset className="client-form__fieldset">
        <legend className="field__label">Customer approvers</legend>
        {approvers.length === 0 ? (
          <p className="authorisation-form__warning" role="note">
            <span aria-hidden="true">⚠ </span>
            No contact has the Authorisation approver role. A draft can be saved, but it cannot be sent.
          </p>
        ) : (
          approvers.map((approver) => (
            <label key={approver.contactId} className="client-form__check">
              <input
                type="checkbox"
                checked={values.approverContactIds.includes(approver.contactId)}
                onChange={(event) => toggleApprover(approver.contactId, event.target.checked)}
              />
              {approver.name}
              {approver.email && <span className="client-table__muted"> ({approver.email})</span>}
            </label>
          ))
        )}
      </fieldset>

      <div className="client-form__grid">
        <div className="field">
          <label className="field__label" htmlFor={fieldId("reference")}>
            PO / reference
          </label>
          <input
            id={fieldId("reference")}
            className="field__control"
            value={values.purchaseOrderReference}
            onChange={(event) => update({ purchaseOrderReference: event.target.value })}
          />
        </div>
        <div className="field">
          <label className="field__label" htmlFor={fieldId("expiry")}>
            Expiry
          </label>
          <input id={fieldId("expiry")} className="field__control" type="date" value={values.expiryDate} onChange={(event) => update({ expiryDate: event.target.value })} />
        </div>
      </div>
      <div className="field">
        <label className="field__label" htmlFor={fieldId("evidence")}>
          Evidence links (one per line)
        </label>
        <textarea id={fieldId("evidence")} className="field__control" rows={3} value={values.evidenceText} onChange={(event) => update({ evidenceText: event.target.value })} />
      </div>
    </div>
  );

  const previewView = preview && (
    <section className="authorisation-preview" aria-labelledby={fieldId("preview-heading")}>
      <p className="authorisation-preview__eyebrow">Customer preview</p>
      <h3 id={fieldId("preview-heading")} ref={previewHeading} tabIndex={-1} className="authorisation-preview__title">
        {preview.heading}
      </h3>
      {preview.text && <p className="authorisation-preview__text">{preview.text}</p>}
      <ul className="authorisation-preview__lines">
        {preview.lines.map((line) => (
          <li key={line.poolId} className="authorisation-preview__line">
            <strong>{line.scope}</strong>
            <span className="client-table__muted">{line.topology}</span>
            <span>{line.current}</span>
            <span>{line.increase}</span>
            <strong>{line.proposed}</strong>
          </li>
        ))}
      </ul>
      <p className="client-section__note">Approval applies every line atomically. It does not approve time, an invoice or a payment.</p>
      <div className="authorisation-preview__actions">
        <button
          type="button"
          className="button button--secondary"
          onClick={() => {
            returnFromPreview.current = true;
            setPreview(undefined);
          }}
          disabled={busy}
        >
          Back to edit
        </button>
        <button type="button" className="button button--ghost" onClick={showPreview} disabled={busy}>
          Refresh preview
        </button>
      </div>
    </section>
  );

  return (
    <Modal title={formTitle(revised)} onClose={onClose} busy={busy} className="authorisation-dialog">
      <form className="client-form" onSubmit={(event) => void save(event)} noValidate>
        {previewView || editor}
        {problem && (
          <p id={problemId} className="client-form__error" role="alert">
            {problem.message}
          </p>
        )}
        {saveError && (
          <p ref={register("saveError")} className="client-form__error" role="alert" tabIndex={-1}>
            {saveError}
          </p>
        )}
        <div className="dialog__actions">
          <button type="button" className="button button--secondary" onClick={onClose} disabled={busy}>
            Cancel
          </button>
          {!preview && (
            <button ref={previewButton} type="button" className="button button--secondary" onClick={showPreview} disabled={busy}>
              Preview customer view
            </button>
          )}
          <button type="submit" className="button button--primary" disabled={busy}>
            {busy ? "Saving…" : revised ? "Create revision" : "Save draft"}
          </button>
        </div>
      </form>
    </Modal>
  );
}

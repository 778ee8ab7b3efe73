import { useCallback, useEffect, useRef, useState } from "react";
import { Banner } from "../../../components/Banner";
import { listInvoicePlans, markComponentEligible, type InvoicePlan } from "../../../lib/invoicePlans/invoicePlansApi";
import { eligibilityLabel, milestonesOf, planSummary, scopeKindLabel } from "../../../lib/invoicePlans/planRules";
import { useFocusLater } from "../../../lib/hooks/useFocusLater";
import { failureText } from "../../../lib/projects/failureText";
import { moneyText } from "../../../lib/projects/moneyText";
import type { DashboardView } from "./dashboardContext";
import { InvoicePlanEditor } from "./InvoicePlanEditor";
import "./invoicePlans.css";

type Loaded = { kind: "loading" } | { kind: "failed"; message: string } | { kind: "ready"; plans: InvoicePlan[] };

const LOCKED_TIP = "This plan has invoiced milestones.";

/** When each project-owned or phase-owned fixed fee becomes invoiceable. */
export function InvoicePlansCard({ view }: { view: DashboardView }) {
  const { project } = view;
  const editable = view.isManager || project.viewerIsPm === true;
  const [loaded, setLoaded] = useState<Loaded>({ kind: "loading" });
  const [editing, setEditing] = useState<string | undefined>();
  const [marking, setMarking] = useState<string | undefined>();
  const [markError, setMarkError] = useState<{ scopeId: string; message: string } | undefined>();
  const latest = useRef(0);
  const focus = useFocusLater();
  // Read by a save's late answer: the editor open now may be another plan's.
  const editingNow = useRef(editing);
  useEffect(() => {
    editingNow.current = editing;
  }, [editing]);

  const load = useCallback(() => {
    const request = ++latest.current;
    return listInvoicePlans(project.id).then(
      (plans) => request === latest.current && setLoaded({ kind: "ready", plans }),
      // A failed reload keeps plans already shown (and any open editor) rather than wiping them.
      (failure: unknown) =>
        request === latest.current &&
        setLoaded((current) => (current.kind === "ready" ? current : { kind: "failed", message: failureText(failure, "Failed to load invoice plans") })),
    );
  }, [project.id]);

  // A new dashboard follows every save of the phases card, whose pricing makes and changes these plans.
  useEffect(() => {
    void load();
  }, [load, view.dashboard]);

  const retry = () => {
    setLoaded({ kind: "loading" });
    void load();
  };

  const markAchieved = async (plan: InvoicePlan, componentId: string) => {
    if (!project.clientId) {
      setMarkError({ scopeId: plan.scopeId, message: "Assign a client before updating an invoice milestone." });
      return;
    }
    setMarking(componentId);
    setMarkError(undefined);
    try {
      await markComponentEligible(project.clientId, componentId);
      await load();
    } catch (failure) {
      setMarkError({ scopeId: plan.scopeId, message: failureText(failure, "Failed to mark milestone achieved") });
    } finally {
      setMarking(undefined);
    }
  };

  return (
    <section className="dashboard-card" aria-labelledby="invoice-plans-title">
      <h2 className="dashboard-card__title" id="invoice-plans-title">
        Invoice plans
      </h2>
      <p className="dashboard-card__caption">Control when each project-owned or phase-owned fixed fee becomes invoiceable.</p>
      {loaded.kind === "loading" && (
        <p className="dashboard-card__empty" role="status">
          Loading invoice plans…
        </p>
      )}
      {loaded.kind === "failed" && (
        <Banner variant="danger">
          {loaded.message}{" "}
          <button type="button" className="button button--secondary" onClick={retry}>
            Retry
          </button>
        </Banner>
      )}
      {loaded.kind === "ready" && loaded.plans.length === 0 && <p className="dashboard-card__empty">Set a positive project or phase fixed fee to create its invoice plan.</p>}
      {loaded.kind === "ready" &&
        loaded.plans.map((plan) => (
          <PlanBlock
            key={plan.scopeId}
            plan={plan}
            editable={editable}
            editing={editing === plan.scopeId}
            marking={marking}
            markError={markError?.scopeId === plan.scopeId ? markError.message : undefined}
            editRef={focus.register(`edit:${plan.scopeId}`)}
            onEdit={() => setEditing(plan.scopeId)}
            onCloseEditor={() => {
              // A save answered after another plan's editor opened leaves that
              // one open, and its focus where it is.
              if (editingNow.current === plan.scopeId) {
                setEditing(undefined);
                focus.focusLater(`edit:${plan.scopeId}`);
              }
              // A stale-terms refusal is only mended by reading the plan again.
              void load();
            }}
            onMark={(componentId) => void markAchieved(plan, componentId)}
            clientId={project.clientId}
          />
        ))}
    </section>
  );
}

interface PlanBlockProps {
  plan: InvoicePlan;
  editable: boolean;
  editing: boolean;
  marking: string | undefined;
  markError: string | undefined;
  clientId: string | null | undefined;
  editRef: (element: HTMLElement | null) => void;
  onEdit: () => void;
  onCloseEditor: () => void;
  onMark: (componentId: string) => void;
}

function PlanBlock({ plan, editable, editing, marking, markError, clientId, editRef, onEdit, onCloseEditor, onMark }: PlanBlockProps) {
  const titleId = `invoice-plan-${plan.scopeId}`;
  const lockId = `invoice-plan-locked-${plan.scopeId}`;
  return (
    <article className="invoice-plan" aria-labelledby={titleId}>
      <div className="invoice-plan__header">
        <h3 className="invoice-plan__name" id={titleId}>
          {plan.scopeName}
        </h3>
        <span>
          {scopeKindLabel(plan.scopeKind)} · {plan.fixedFeeMinor === null ? "—" : moneyText(plan.fixedFeeMinor, plan.currency)}
        </span>
      </div>
      <p className="dashboard-card__meta">{planSummary(plan)}</p>
      {markError && <Banner variant="danger">{markError}</Banner>}
      {plan.invoiceBy === "milestones" && (
        <ol className="invoice-plan__milestones" aria-label={`Milestones of ${plan.scopeName}`}>
          {milestonesOf(plan).map((m) => (
            <li key={m.id} className="invoice-plan__milestone">
              <span className="invoice-plan__milestone-label">
                {m.label}
                {m.dueOn ? ` · ${m.dueOn}` : ""}
              </span>
              <span>{m.amountMinor === null ? "—" : moneyText(m.amountMinor, plan.currency)}</span>
              <span className="project-badge">{eligibilityLabel(m.eligibilityState)}</span>
              {editable && m.eligibilityState === "pending" && (
                <button type="button" className="button button--ghost" aria-label={`Mark ${m.label} achieved`} disabled={marking !== undefined} onClick={() => onMark(m.id)}>
                  {marking === m.id ? "Saving…" : "Mark achieved"}
                </button>
              )}
            </li>
          ))}
        </ol>
      )}
      {editable &&
        (editing ? (
          <InvoicePlanEditor plan={plan} clientId={clientId} onSaved={onCloseEditor} onCancel={onCloseEditor} />
        ) : (
          <div>
            <button
              ref={editRef}
              type="button"
              className="button button--secondary"
              aria-disabled={plan.locked}
              aria-describedby={plan.locked ? lockId : undefined}
              title={plan.locked ? LOCKED_TIP : undefined}
              onClick={plan.locked ? undefined : onEdit}
            >
              Edit invoice plan
            </button>
            {plan.locked && (
              <span id={lockId} className="visually-hidden">
                {LOCKED_TIP}
              </span>
            )}
          </div>
        ))}
    </article>
  );
}

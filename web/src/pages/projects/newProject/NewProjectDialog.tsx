import { useEffect, useRef, useState, type FormEvent } from "react";
import { Banner } from "../../../components/Banner";
import { Modal } from "../../../components/Modal";
import { useLocalToday } from "../../../lib/hooks/useLocalToday";
import { newIdempotencyKey } from "../../../lib/idempotency";
import { useOrgFeatures } from "../../../lib/org/OrgFeatureProvider";
import { useOrgSettings } from "../../../lib/org/useOrgSettings";
import { dialogCurrency } from "../../../lib/projects/dialogCurrency";
import { manualProjectBody } from "../../../lib/projects/manualProjectBody";
import type { Project } from "../../../lib/projects/project";
import { createManualProject, listPhaseCatalog, type CatalogPhase, type Client } from "../../../lib/projects/projectsApi";
import { emptyProjectDraft, newPhaseDraft, type PhaseDraft, type ProjectDraft } from "../../../lib/projects/wizardDrafts";
import { phaseReviewRows, projectReviewRows } from "../../../lib/projects/wizardReview";
import { validatePhaseDrafts, validateProjectDraft } from "../../../lib/projects/wizardValidation";
import { failureText } from "../../../lib/projects/failureText";
import { PhasesStep, type CatalogState, type PhasesUnavailable } from "./PhasesStep";
import { ProjectStep } from "./ProjectStep";
import { ReviewStep } from "./ReviewStep";
import "./newProject.css";

// A blank start walks through these steps; a start from a template (a
// separate path beside this wizard) has none.
const STEPS = ["Project", "Phases", "Review"] as const;
const SUBMIT_LABELS = ["Continue to phases", "Review project", "Create project"] as const;

interface Props {
  /** The organisation's clients; the dialog offers the active ones. */
  clients: readonly Client[];
  onClose: () => void;
  onCreated: (project: Project) => void;
}

function useCatalog(wanted: boolean): CatalogState {
  const [catalog, setCatalog] = useState<CatalogState>({ state: "loading" });
  useEffect(() => {
    if (!wanted) return;
    let live = true;
    listPhaseCatalog().then(
      (phases) => live && setCatalog({ state: "loaded", phases }),
      (failure: unknown) =>
        live &&
        setCatalog({
          state: "failed",
          message: failure instanceof Error && failure.message ? `Could not load existing phases: ${failure.message}` : "Failed to load phase catalog",
        }),
    );
    return () => {
      live = false;
    };
  }, [wanted]);
  return catalog;
}

export function NewProjectDialog({ clients, onClose, onCreated }: Props) {
  const features = useOrgFeatures();
  const clientsOn = features.enabled("clients");
  const phasesOn = features.enabled("project_phases");
  const budgetsOn = features.enabled("budgets");
  const unavailable: PhasesUnavailable | undefined = !phasesOn ? "feature_off" : !clientsOn ? "no_clients" : undefined;
  const { settings } = useOrgSettings();
  const today = useLocalToday();
  const catalog = useCatalog(unavailable === undefined);

  const [step, setStep] = useState(0);
  const [project, setProject] = useState<ProjectDraft>(emptyProjectDraft);
  const [phases, setPhases] = useState<PhaseDraft[]>([]);
  const [error, setError] = useState<string | undefined>();
  const [submitting, setSubmitting] = useState(false);
  const nextLocalId = useRef(0);
  // One key per distinct request: a retry of the same body is recognised,
  // a changed body is a new create.
  const sentKey = useRef<{ body: string; key: string } | undefined>(undefined);
  const stepHeading = useRef<HTMLParagraphElement>(null);
  // While a phase is being moved, Escape cancels the move, not the dialog.
  const dragging = useRef(false);

  const currency = dialogCurrency(clients, clientsOn ? project.clientId : "", settings?.defaultCurrency);
  const wizardFeatures = { clients: clientsOn, budgets: budgetsOn };
  const sentPhases = unavailable ? [] : phases;

  useEffect(() => {
    stepHeading.current?.focus();
  }, [step]);

  const localId = () => `phase-${(nextLocalId.current += 1)}`;
  const addNewPhase = () => setPhases((list) => [...list, newPhaseDraft(localId(), today)]);
  const addCatalogPhase = (phase: CatalogPhase) => setPhases((list) => [...list, newPhaseDraft(localId(), today, phase)]);

  const create = async () => {
    const body = manualProjectBody(project, sentPhases, { ...wizardFeatures, phases: unavailable === undefined, currency });
    const text = JSON.stringify(body);
    if (sentKey.current?.body !== text) sentKey.current = { body: text, key: newIdempotencyKey() };
    setSubmitting(true);
    try {
      const created = await createManualProject(body, sentKey.current.key);
      onCreated(created);
    } catch (failure) {
      setError(failureText(failure, "Failed to create project"));
      setSubmitting(false);
    }
  };

  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    if (submitting) return;
    const problem =
      validateProjectDraft(project, wizardFeatures) ?? (step >= 1 ? validatePhaseDrafts(sentPhases, currency, wizardFeatures) : undefined);
    setError(problem);
    if (problem) return;
    if (step < STEPS.length - 1) setStep(step + 1);
    else void create();
  };

  const chosenClient = clients.find((c) => c.id === project.clientId);

  return (
    <Modal title="New project" onClose={onClose} leavesEscape={() => dragging.current} className="new-project-dialog">
      <form onSubmit={onSubmit} noValidate>
        <ol className="wizard-steps" aria-label="Steps">
          {STEPS.map((name, index) => (
            <li key={name} className={`wizard-steps__step${index === step ? " wizard-steps__step--current" : ""}`} aria-current={index === step ? "step" : undefined}>
              {name}
            </li>
          ))}
        </ol>
        <p ref={stepHeading} tabIndex={-1} className="visually-hidden">
          Step {step + 1} of {STEPS.length}: {STEPS[step]}
        </p>
        {step === 0 && (
          <ProjectStep
            draft={project}
            onChange={(change) => setProject((current) => ({ ...current, ...change }))}
            clients={clientsOn ? clients : undefined}
            currency={currency}
            budgetsOn={budgetsOn}
          />
        )}
        {step === 1 && (
          <PhasesStep
            drafts={phases}
            onDraftsChange={setPhases}
            onAddNew={addNewPhase}
            onAddCatalog={addCatalogPhase}
            catalog={catalog}
            unavailable={unavailable}
            currency={currency}
            budgetsOn={budgetsOn}
            onDragging={(now) => (dragging.current = now)}
          />
        )}
        {step === 2 && (
          <ReviewStep
            projectRows={projectReviewRows(project, { chosenName: chosenClient?.name }, currency, wizardFeatures)}
            phases={sentPhases.map((draft) => ({ draft, rows: phaseReviewRows(draft, currency, budgetsOn) }))}
          />
        )}
        {error && <Banner variant="danger">{error}</Banner>}
        <div className="dialog__actions">
          <button type="button" className="button button--secondary" onClick={onClose}>
            Cancel
          </button>
          {step > 0 && (
            <button
              type="button"
              className="button button--secondary"
              onClick={() => {
                setError(undefined);
                setStep(step - 1);
              }}
              disabled={submitting}
            >
              Back
            </button>
          )}
          <button type="submit" className="button button--primary" disabled={submitting}>
            {submitting ? "Creating…" : SUBMIT_LABELS[step]}
          </button>
        </div>
      </form>
    </Modal>
  );
}

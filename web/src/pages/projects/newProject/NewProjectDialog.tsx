import { useEffect, useRef, useState, type FormEvent } from "react";
import { Banner } from "../../../components/Banner";
import { ApiError } from "../../../lib/api/client";
import { Modal } from "../../../components/Modal";
import { useLocalToday } from "../../../lib/hooks/useLocalToday";
import { newIdempotencyKey } from "../../../lib/idempotency";
import { useOrgFeatures } from "../../../lib/org/OrgFeatureProvider";
import { useOrgSettings } from "../../../lib/org/useOrgSettings";
import { dialogCurrency } from "../../../lib/projects/dialogCurrency";
import { manualProjectBody } from "../../../lib/projects/manualProjectBody";
import type { Project } from "../../../lib/projects/project";
import { createClient, createManualProject, listPhaseCatalog, type CatalogPhase, type Client } from "../../../lib/projects/projectsApi";
import { emptyProjectDraft, newPhaseDraft, type PhaseDraft, type ProjectDraft } from "../../../lib/projects/wizardDrafts";
import { phaseReviewRows, projectReviewRows } from "../../../lib/projects/wizardReview";
import { validatePhaseDrafts, validateProjectDraft } from "../../../lib/projects/wizardValidation";
import { failureText } from "../../../lib/projects/failureText";
import type { ActivityRow } from "../../../lib/templates/builder";
import {
  allocationProblem,
  allocationRows,
  draftFromTemplate,
  instantiateActivities,
  keyForAttempt,
  keyOutlivesFailure,
  PROJECT_MANAGER_REQUIRED,
  TEMPLATE_CHANGED,
  TEMPLATE_GONE,
  type SubmissionKey,
} from "../../../lib/templates/templateStart";
import type { ProjectTemplate } from "../../../lib/templates/template";
import { instantiateTemplate } from "../../../lib/templates/templatesApi";
import { PhasesStep, type CatalogState, type PhasesUnavailable } from "./PhasesStep";
import { ProjectStep } from "./ProjectStep";
import { ReviewStep } from "./ReviewStep";
import { StartFromSelect, TemplateStartFields, useTemplateLookups } from "./TemplateStartFields";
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

export function NewProjectDialog({ clients: listedClients, onClose, onCreated }: Props) {
  const features = useOrgFeatures();
  const clientsOn = features.enabled("clients");
  const phasesOn = features.enabled("project_phases");
  const budgetsOn = features.enabled("budgets");
  const unavailable: PhasesUnavailable | undefined = !phasesOn ? "feature_off" : !clientsOn ? "no_clients" : undefined;
  const { settings } = useOrgSettings();
  const today = useLocalToday();
  const catalog = useCatalog(unavailable === undefined);
  const lookups = useTemplateLookups();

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
  // A start from a template: its allocations as edited, the project manager,
  // clients made by this dialog (a retry keeps using them rather than making
  // another) and the one key of the submission.
  const [templateId, setTemplateId] = useState("");
  const [allocations, setAllocations] = useState<ActivityRow[]>([]);
  const [projectManagerId, setProjectManagerId] = useState("");
  const [madeClients, setMadeClients] = useState<Client[]>([]);
  const templateKey = useRef<SubmissionKey | undefined>(undefined);
  const template = lookups.templates.find((t) => t.id === templateId);
  const clients = madeClients.length ? [...listedClients, ...madeClients.filter((c) => !listedClients.some((l) => l.id === c.id))] : listedClients;

  const currency = dialogCurrency(clients, clientsOn ? project.clientId : "", settings?.defaultCurrency);
  // A template brings its budget, so its start shows the budget fields whatever the switch.
  const wizardFeatures = { clients: clientsOn, budgets: budgetsOn || template !== undefined };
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

  const applyTemplate = (chosen: ProjectTemplate | undefined) => {
    setTemplateId(chosen?.id ?? "");
    setStep(0);
    setError(undefined);
    setProjectManagerId("");
    setAllocations(chosen ? allocationRows(chosen.definition) : []);
    setProject((current) => {
      const fresh = { ...emptyProjectDraft(), clientId: current.clientId, newClientName: current.newClientName, name: current.name };
      return chosen ? draftFromTemplate(chosen.definition, fresh) : fresh;
    });
  };

  const chooseTemplate = (id: string) => applyTemplate(lookups.templates.find((t) => t.id === id));

  // The template changed (or went) since it was read: its current values
  // replace the form, which the person reviews before creating again.
  const refreshChangedTemplate = async (chosen: ProjectTemplate) => {
    const current = (await lookups.reloadTemplates().catch(() => undefined))?.find((t) => t.id === chosen.id);
    const manager = projectManagerId;
    applyTemplate(current);
    if (current) setProjectManagerId(manager);
    setError(current ? TEMPLATE_CHANGED : TEMPLATE_GONE);
  };

  const createFromTemplate = async (chosen: ProjectTemplate) => {
    setSubmitting(true);
    try {
      let clientId = project.clientId;
      if (clientsOn && clientId === "") {
        const made = await createClient(project.newClientName.trim());
        clientId = made.id;
        setMadeClients((list) => [...list, made]);
        setProject((current) => ({ ...current, clientId: made.id, newClientName: "" }));
      }
      const fields = manualProjectBody({ ...project, clientId }, [], { ...wizardFeatures, phases: false, currency }).project;
      templateKey.current = keyForAttempt(templateKey.current, chosen.id, newIdempotencyKey);
      const created = await instantiateTemplate(chosen.id, {
        expected_version: chosen.currentVersion,
        idempotency_key: templateKey.current.key,
        project: fields,
        activities: instantiateActivities(allocations, project.budgetBy),
        project_manager_id: chosen.definition.require_project_manager ? projectManagerId : null,
      });
      onCreated(created);
    } catch (failure) {
      const status = failure instanceof ApiError ? failure.status : undefined;
      if (!keyOutlivesFailure(status)) templateKey.current = undefined;
      if (status === 409) await refreshChangedTemplate(chosen);
      else setError(failureText(failure, "Failed to create project"));
      setSubmitting(false);
    }
  };

  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    if (submitting) return;
    if (template) {
      const phaseNames = new Map(template.definition.phases.map((p) => [p.phase_id, p.name]));
      const problem =
        validateProjectDraft(project, wizardFeatures) ??
        (template.definition.require_project_manager && projectManagerId === "" ? PROJECT_MANAGER_REQUIRED : undefined) ??
        allocationProblem(allocations, project.budgetBy, phaseNames);
      setError(problem);
      if (!problem) void createFromTemplate(template);
      return;
    }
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
        {lookups.templates.length > 0 && <StartFromSelect templates={lookups.templates} value={templateId} onChange={chooseTemplate} />}
        {!template && (
          <>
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
          </>
        )}
        {step === 0 && (
          <ProjectStep
            draft={project}
            onChange={(change) => setProject((current) => ({ ...current, ...change }))}
            clients={clientsOn ? clients : undefined}
            currency={currency}
            budgetsOn={wizardFeatures.budgets}
          />
        )}
        {template && (
          <TemplateStartFields
            template={template}
            rows={allocations}
            onRowsChange={setAllocations}
            budgetBy={project.budgetBy}
            currency={currency}
            lookups={lookups}
            projectManagerId={projectManagerId}
            onProjectManagerChange={setProjectManagerId}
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
            {submitting ? "Creating…" : template ? "Create project" : SUBMIT_LABELS[step]}
          </button>
        </div>
      </form>
    </Modal>
  );
}

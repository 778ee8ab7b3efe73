import { useEffect, useId, useMemo, useState, type FormEvent } from "react";
import { Banner } from "../../../components/Banner";
import { Modal } from "../../../components/Modal";
import { MyWorkPicker } from "../../../components/time/MyWorkPicker";
import { QuickAddStrip } from "../../../components/time/QuickAddStrip";
import { useQuickAddShortcuts } from "../../../components/time/useQuickAddShortcuts";
import { formatDuration, parseDuration } from "../../../lib/format/duration";
import { createFavourite, createTimeEntry, startTimer } from "../../../lib/time/api";
import type { BudgetStatus } from "../../../lib/time/budgetApi";
import type { ActivityRecord, PhaseRecord, ProjectRecord, TaskAssignmentRecord } from "../../../lib/time/catalogueApi";
import {
  BILLABLE_HINT,
  DURATION_HINT,
  NO_ACTIVITIES_ASSIGNED,
  NO_ACTIVITIES_FOR_PHASE,
  TIMER_ALREADY_RUNNING,
  billablePreview,
  eligibleActivities,
  selectionForWorkItem,
  workItemPath,
  workItemsForPhase,
  writeErrorText,
} from "../../../lib/time/entryRules";
import { entrySelectionProblem } from "../../../lib/time/entryValidation";
import { SAVED_AS_FAVOURITE, favouriteFromSelection, favouriteSaveErrorText } from "../../../lib/time/favouriteSelection";
import type { Favourite, MyWorkReport, TimeEntry, WorkItem } from "../../../lib/time/model";
import type { MyWorkFill } from "../../../lib/time/myWork";
import type { QuickAddChip } from "../../../lib/time/quickAdd";
import { BudgetWarnings } from "./BudgetWarnings";
import { PhaseSelect } from "../../../components/time/PhaseSelect";

export const NOT_INCLUDED_WARNING = "You are not included in this project. Your role still allows you to add time.";
const UNAVAILABLE_PROJECT = "Unavailable project";
export const NO_WORK_ITEMS_FOUND = "No work items found for this project.";

export interface AddEntryFormProps {
  date: string;
  projects: readonly ProjectRecord[];
  activities: readonly ActivityRecord[];
  phasesByProject: Readonly<Record<string, readonly PhaseRecord[]>>;
  assignmentsByProject: Readonly<Record<string, readonly TaskAssignmentRecord[]>>;
  onSaved: () => void;
  onClose: () => void;
  initialProjectId?: string;
  initialPhaseId?: string;
  initialActivityId?: string;
  copyOf?: { entry: TimeEntry; projectName?: string };
  timerRunning: boolean;
  chips?: readonly QuickAddChip[];
  onManageFavourites?: () => void;
  /** Managers may add time to projects they are not assigned to; they are warned. */
  mayAddUnassigned?: boolean;
  assignedProjectIds?: ReadonlySet<string>;
  /** Work items of the projects read so far; a project with items requires one. */
  workItemsByProject?: Readonly<Record<string, readonly WorkItem[]>>;
  /** Budget status of the chosen project for the chosen date's month. */
  budgetStatus?: BudgetStatus;
  /** Told the chosen project and date whenever either changes. */
  onSelectionChange?: (projectId: string, date: string) => void;
  /** Offers "Save as favourite" when given. */
  onFavouriteSaved?: (favourite: Favourite) => void;
  /** The assigned-work report; its picker shows once the report is configured. */
  myWork?: MyWorkReport;
}

interface Selection {
  /** The assigned-work row last chosen, "" for none. */
  myWorkKey: string;
  projectId: string;
  workItemId: string;
  phaseId: string;
  activityId: string;
  hours: string;
  notes: string;
  date: string;
}

function initialSelection(props: AddEntryFormProps): Selection {
  const { copyOf, date, projects, phasesByProject, assignmentsByProject } = props;
  if (copyOf) {
    const e = copyOf.entry;
    return {
      myWorkKey: "",
      projectId: e.projectId,
      workItemId: e.workItemId ?? "",
      phaseId: e.phaseId ?? "",
      activityId: e.taskId,
      hours: formatDuration(e.hoursSeconds),
      notes: e.notes ?? "",
      date: e.spentDate.slice(0, 10),
    };
  }
  const empty = { myWorkKey: "", projectId: "", workItemId: "", phaseId: "", activityId: "", hours: "", notes: "", date };
  const projectId = props.initialProjectId;
  if (!projectId || !projects.some((p) => p.id === projectId)) return empty;
  const phaseId = (phasesByProject[projectId] ?? []).some((ph) => ph.id === props.initialPhaseId) ? props.initialPhaseId! : "";
  const activityAssigned = (assignmentsByProject[projectId] ?? []).some(
    (a) => a.isActive !== false && a.taskId === props.initialActivityId && (a.phaseId ?? "") === phaseId,
  );
  return { ...empty, projectId, phaseId, activityId: activityAssigned ? props.initialActivityId! : "" };
}

function sortedPhases(phases: readonly PhaseRecord[]): PhaseRecord[] {
  return [...phases].sort((a, b) => (a.sortOrder ?? 0) - (b.sortOrder ?? 0) || a.name.localeCompare(b.name));
}

/** The add-entry dialog: record completed time or start a timer with full control of the selection. */
export function AddEntryForm(props: AddEntryFormProps) {
  const { projects, activities, phasesByProject, assignmentsByProject, onSaved, onClose, copyOf, timerRunning, chips = [] } = props;
  const [form, setForm] = useState<Selection>(() => initialSelection(props));
  const [extraProject, setExtraProject] = useState<{ id: string; name: string } | undefined>(() =>
    copyOf && !projects.some((p) => p.id === copyOf.entry.projectId)
      ? { id: copyOf.entry.projectId, name: copyOf.projectName ?? UNAVAILABLE_PROJECT }
      : undefined,
  );
  const [busy, setBusy] = useState<"save" | "timer" | undefined>();
  const [error, setError] = useState<string | undefined>();
  const [savingFavourite, setSavingFavourite] = useState(false);
  const [favouriteNote, setFavouriteNote] = useState<{ ok: boolean; text: string } | undefined>();
  const activityId = useId();
  const workItemFieldId = useId();
  const offeredProjectIds = useMemo(() => new Set(projects.map((p) => p.id)), [projects]);
  const { onSelectionChange, onFavouriteSaved } = props;

  useEffect(() => {
    onSelectionChange?.(form.projectId, form.date);
  }, [onSelectionChange, form.projectId, form.date]);

  const projectWorkItems = props.workItemsByProject?.[form.projectId] ?? [];
  const hasWorkItems = projectWorkItems.length > 0;
  const offeredWorkItems = workItemsForPhase(projectWorkItems, form.phaseId);
  const defaultActivityId = activities.find((a) => a.isDefault && !a.archivedAt)?.id;

  const phases = sortedPhases(phasesByProject[form.projectId] ?? []);
  const assignments = useMemo(
    () => (assignmentsByProject[form.projectId] ?? []).map((a) => ({ ...a, isActive: a.isActive !== false })),
    [assignmentsByProject, form.projectId],
  );
  const phaseName = phases.find((ph) => ph.id === form.phaseId)?.name;
  const choice = eligibleActivities(activities, assignments, form.phaseId, phaseName);
  const offered = choice.activities.some((a) => a.id === form.activityId)
    ? choice.activities
    : [...choice.activities, ...activities.filter((a) => a.id === form.activityId)];
  const project = projects.find((p) => p.id === form.projectId);
  const activity = activities.find((a) => a.id === form.activityId);
  const billable = billablePreview(project, activity, form.phaseId || null, assignments);
  const notIncluded =
    !!props.mayAddUnassigned && !!props.assignedProjectIds && !!form.projectId && !props.assignedProjectIds.has(form.projectId);

  const set = (patch: Partial<Selection>) => setForm((current) => ({ ...current, ...patch }));

  const chooseChip = (chip: QuickAddChip) => {
    if (!projects.some((p) => p.id === chip.projectId)) setExtraProject({ id: chip.projectId, name: chip.projectName || UNAVAILABLE_PROJECT });
    const favourite = chip.source === "favourite";
    set({
      myWorkKey: "",
      projectId: chip.projectId,
      workItemId: "",
      phaseId: chip.phaseId ?? "",
      activityId: chip.taskId,
      hours: favourite && chip.defaultDurationSeconds ? formatDuration(chip.defaultDurationSeconds) : "",
      notes: favourite ? (chip.notes ?? "") : "",
    });
  };
  useQuickAddShortcuts(chips, !busy, chooseChip);

  const chooseMyWork = (key: string, fill: MyWorkFill | undefined) => {
    if (!fill) return set({ myWorkKey: key });
    set({ ...fill, myWorkKey: key, projectId: fill.projectId ?? form.projectId, hours: "" });
  };

  const chooseWorkItem = (id: string) => {
    const item = projectWorkItems.find((w) => w.id === id);
    if (!item) return set({ workItemId: "", phaseId: "", activityId: "" });
    const next = selectionForWorkItem(item, defaultActivityId, form.activityId);
    set({ workItemId: item.id, phaseId: next.phaseId, activityId: next.taskId });
  };

  const validate = () => entrySelectionProblem({ ...form, workItemId: hasWorkItems ? form.workItemId : "" }, hasWorkItems);

  const fields = () => ({
    project_id: form.projectId,
    task_id: form.activityId,
    phase_id: form.phaseId || null,
    // A copied entry keeps its work item even before the project's items have arrived.
    work_item_id: form.workItemId || null,
    notes: form.notes.trim() === "" ? null : form.notes,
  });

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const problem = validate();
    if (problem) return setError(problem);
    const seconds = parseDuration(form.hours);
    if (seconds === undefined || seconds <= 0) return setError(DURATION_HINT);
    setBusy("save");
    setError(undefined);
    try {
      await createTimeEntry({ ...fields(), spent_date: form.date, hours_seconds: seconds });
      onSaved();
      onClose();
    } catch (failure) {
      setError(writeErrorText(failure, "Failed to save"));
      setBusy(undefined);
    }
  };

  const startNewTimer = async () => {
    const problem = validate();
    if (problem) return setError(problem);
    const seconds = parseDuration(form.hours);
    setBusy("timer");
    setError(undefined);
    try {
      await startTimer({ ...fields(), spent_date: form.date, ...(seconds && seconds > 0 ? { hours_seconds: seconds } : {}) });
      onSaved();
      onClose();
    } catch (failure) {
      setError(writeErrorText(failure, "Failed to start timer"));
      setBusy(undefined);
    }
  };

  const saveFavourite = async () => {
    const made = favouriteFromSelection({
      ...form,
      projectName: project?.name ?? extraProject?.name,
      phaseName,
      activityName: activity?.name,
    });
    if ("problem" in made) return setFavouriteNote({ ok: false, text: made.problem });
    setSavingFavourite(true);
    setFavouriteNote(undefined);
    try {
      const favourite = await createFavourite(made.favourite);
      setFavouriteNote({ ok: true, text: SAVED_AS_FAVOURITE });
      onFavouriteSaved?.(favourite);
    } catch (failure) {
      setFavouriteNote({ ok: false, text: favouriteSaveErrorText(failure) });
    }
    setSavingFavourite(false);
  };

  const typedSeconds = parseDuration(form.hours);
  const copyMode = !!copyOf;
  return (
    <Modal title={copyMode ? "Copy entry" : "Add entry"} onClose={onClose} className="add-entry">
      <form className="add-entry__form" onSubmit={submit} aria-label={copyMode ? "Copy entry" : "Add entry"} noValidate>
        {timerRunning && <Banner variant="info">A timer is running — you can still log a separate completed entry.</Banner>}
        {error && <Banner variant="danger">{error}</Banner>}
        {(chips.length > 0 || onFavouriteSaved) && (
          <QuickAddStrip
            chips={chips}
            onSelect={chooseChip}
            onManageFavourites={props.onManageFavourites}
            onSaveFavourite={onFavouriteSaved ? () => void saveFavourite() : undefined}
            saveDisabled={savingFavourite || !form.projectId || !form.activityId}
            saveLabel={savingFavourite ? "Saving favourite…" : undefined}
          />
        )}
        {favouriteNote && <Banner variant={favouriteNote.ok ? "success" : "danger"}>{favouriteNote.text}</Banner>}
        {props.myWork && <MyWorkPicker report={props.myWork} offeredProjectIds={offeredProjectIds} value={form.myWorkKey} onChoose={chooseMyWork} />}
        <label className="field">
          <span className="field__label">Project</span>
          <select
            className="field__control"
            value={form.projectId}
            data-autofocus
            onChange={(e) => set({ projectId: e.target.value, workItemId: "", phaseId: "", activityId: "" })}
          >
            <option value="">— select —</option>
            {extraProject && <option value={extraProject.id}>{extraProject.name}</option>}
            {projects.map((p) => (
              <option key={p.id} value={p.id}>
                {p.name}
              </option>
            ))}
          </select>
        </label>
        {notIncluded && <Banner variant="warning">{NOT_INCLUDED_WARNING}</Banner>}
        {phases.length > 0 && (
          <PhaseSelect phases={phases} value={form.phaseId} onChange={(phaseId) => set({ phaseId, workItemId: "", activityId: "" })} />
        )}
        {hasWorkItems && (
          <div className="field">
            <label className="field__label" htmlFor={workItemFieldId}>
              Work Item
            </label>
            <select id={workItemFieldId} className="field__control" value={form.workItemId} onChange={(e) => chooseWorkItem(e.target.value)}>
              <option value="">— select —</option>
              {offeredWorkItems.map((item) => (
                <option key={item.id} value={item.id}>
                  {workItemPath(item)}
                </option>
              ))}
            </select>
            {offeredWorkItems.length === 0 && <span className="field__hint">{NO_WORK_ITEMS_FOUND}</span>}
          </div>
        )}
        {!hasWorkItems && (
          <div className="field">
            <label className="field__label" htmlFor={activityId}>
              Activity
            </label>
            <select id={activityId} className="field__control" value={form.activityId} onChange={(e) => set({ activityId: e.target.value })} disabled={!form.projectId}>
              <option value="">— select —</option>
              {offered.map((a) => (
                <option key={a.id} value={a.id}>
                  {a.name}
                </option>
              ))}
            </select>
            {form.projectId && !choice.projectHasAssignments && <span className="field__hint">{NO_ACTIVITIES_ASSIGNED}</span>}
            {form.projectId && choice.phaseHasNone && <span className="field__hint">{NO_ACTIVITIES_FOR_PHASE}</span>}
          </div>
        )}
        {props.budgetStatus && form.projectId && (
          <BudgetWarnings status={props.budgetStatus} phaseId={form.phaseId} activityId={form.activityId} typedSeconds={typedSeconds} billable={billable} />
        )}
        <div className="add-entry__row">
          <label className="field">
            <span className="field__label">Date</span>
            <input className="field__control" type="date" required value={form.date} onChange={(e) => set({ date: e.target.value })} />
          </label>
          <label className="field">
            <span className="field__label">Hours</span>
            <input className="field__control" placeholder="h:mm" inputMode="decimal" value={form.hours} onChange={(e) => set({ hours: e.target.value })} />
          </label>
        </div>
        <label className="field">
          <span className="field__label">Notes</span>
          <textarea className="field__control" rows={2} placeholder="What did you work on?" value={form.notes} onChange={(e) => set({ notes: e.target.value })} />
        </label>
        {activity && (
          <p className="field__hint add-entry__billable">
            {billable ? "Billable" : "Non-billable"} — {BILLABLE_HINT}
          </p>
        )}
        <div className="dialog__actions">
          <button type="button" className="button button--secondary" onClick={onClose}>
            Cancel
          </button>
          {!copyMode && (
            <button
              type="button"
              className="button button--secondary"
              onClick={() => void startNewTimer()}
              disabled={!!busy || timerRunning}
              title={timerRunning ? TIMER_ALREADY_RUNNING : undefined}
            >
              Start Timer
            </button>
          )}
          <button type="submit" className="button button--primary" disabled={!!busy}>
            {busy === "save" ? "Saving…" : copyMode ? "Save copy" : "Enter time"}
          </button>
        </div>
      </form>
    </Modal>
  );
}

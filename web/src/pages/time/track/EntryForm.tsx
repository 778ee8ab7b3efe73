// The companion's short entry form: record completed time or start a timer,
// optionally prefilled from the person's assigned work, and save the choice
// as a favourite.
import { Clock, Play } from "lucide-react";
import { useId, useMemo, useState, type FormEvent } from "react";
import { DurationFieldsInput } from "../../../components/time/DurationFieldsInput";
import { MyWorkPicker } from "../../../components/time/MyWorkPicker";
import { parseDuration } from "../../../lib/format/duration";
import type { Surface } from "../../../lib/surface";
import { createFavourite, createTimeEntry, startTimer } from "../../../lib/time/api";
import { completedDuration } from "../../../lib/time/durationFields";
import {
  NO_ACTIVITIES_ASSIGNED_COMPANION,
  NO_ACTIVITIES_FOR_PHASE,
  eligibleActivities,
  workItemPath,
  workItemsForPhase,
} from "../../../lib/time/entryRules";
import { completedSeconds, entrySelectionProblem } from "../../../lib/time/entryValidation";
import { SAVED_AS_FAVOURITE, favouriteFromSelection, favouriteSaveErrorText } from "../../../lib/time/favouriteSelection";
import type { Favourite } from "../../../lib/time/model";
import { initialFields, withMyWork, withPhase, withProject, withWorkItem, type EntryFields } from "./entryFormState";
import { ProjectCombobox } from "./ProjectCombobox";
import { orderProjects } from "./projectCombobox";
import type { Catalogue } from "./useCompanionData";
import { PhaseSelect } from "../../../components/time/PhaseSelect";

type Mode = "manual" | "timer";

interface Props {
  surface: Surface;
  catalogue: Catalogue;
  /** Projects of the displayed favourites, offered first. */
  favouriteProjectIds: readonly string[];
  /** The review's anchor date, where the form's date starts. */
  date: string;
  busy: boolean;
  submit: (action: () => Promise<unknown>, fallback: string) => Promise<string | null | undefined>;
  onFavouriteSaved: (favourite: Favourite) => Promise<void>;
  onClose: () => void;
}

export function EntryForm({ surface, catalogue, favouriteProjectIds, date, busy, submit, onFavouriteSaved, onClose }: Props) {
  const { projects, activities, phases, assignments, workItems, myWork } = catalogue;
  const offeredIds = useMemo(() => new Set(projects.map((p) => p.id)), [projects]);
  const [typed, setFields] = useState<EntryFields>(() => initialFields(date, [...offeredIds]));
  // The offered projects can change while the form is open; a lone one is always the choice.
  const fields = typed.projectId || projects.length !== 1 ? typed : { ...typed, projectId: projects[0]!.id };
  const [submitting, setSubmitting] = useState<Mode | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [savingFavourite, setSavingFavourite] = useState(false);
  const [favouriteMessage, setFavouriteMessage] = useState<{ kind: "error" | "success"; text: string } | null>(null);
  const ids = { date: useId(), workItem: useId(), activity: useId(), notes: useId() };
  const mobile = surface === "mobile-app";
  const primary: Mode = mobile ? "timer" : "manual";
  const secondary: Mode = mobile ? "manual" : "timer";

  const ordered = useMemo(() => orderProjects(projects, favouriteProjectIds), [projects, favouriteProjectIds]);
  const projectPhases = phases
    .filter((p) => p.projectId === fields.projectId)
    .sort((a, b) => (a.sortOrder ?? 0) - (b.sortOrder ?? 0) || a.name.localeCompare(b.name));
  const projectItems = workItems.filter((w) => w.projectId === fields.projectId);
  const phaseItems = workItemsForPhase(projectItems, fields.phaseId);
  const phaseName = projectPhases.find((p) => p.id === fields.phaseId)?.name;
  const projectAssignments = assignments
    .filter((a) => a.projectId === fields.projectId)
    .map((a) => ({ ...a, isActive: a.isActive !== false }));
  const choice = eligibleActivities(activities, projectAssignments, fields.phaseId, phaseName);
  // A work item or a prefill may bring an activity the rule would not list; it stays visible.
  const offeredActivities = choice.activities.some((a) => a.id === fields.activityId)
    ? choice.activities
    : [...choice.activities, ...activities.filter((a) => a.id === fields.activityId)];
  const defaultActivityId = activities.find((a) => a.isDefault)?.id;
  const set = (patch: Partial<EntryFields>) => setFields((f) => ({ ...f, ...patch }));

  const run = async (mode: Mode) => {
    setError(null);
    setFavouriteMessage(null);
    const problem = entrySelectionProblem(fields, projectItems.length > 0);
    if (problem) return setError(problem);
    const duration = completedDuration(fields.duration);
    const notes = fields.notes.trim();
    const common = {
      project_id: fields.projectId,
      task_id: fields.activityId,
      phase_id: fields.phaseId || null,
      work_item_id: fields.workItemId || null,
      spent_date: fields.date,
      notes: notes === "" ? null : notes,
    };
    let action: () => Promise<unknown>;
    if (mode === "manual") {
      const parsed = completedSeconds(duration);
      if ("problem" in parsed) return setError(parsed.problem);
      action = () => createTimeEntry({ ...common, hours_seconds: parsed.seconds });
    } else {
      // An initial elapsed time only when one was typed; anything unreadable is ignored.
      const elapsed = parseDuration(duration);
      action = () => startTimer({ ...common, ...(elapsed && elapsed > 0 ? { hours_seconds: elapsed } : {}) });
    }
    setSubmitting(mode);
    const failure = await submit(action, "Failed to save");
    setSubmitting(null);
    if (failure === null) onClose();
    else if (failure) setError(failure);
  };

  const project = projects.find((p) => p.id === fields.projectId);
  const activity = activities.find((a) => a.id === fields.activityId);
  const saveFavourite = async () => {
    setFavouriteMessage(null);
    const outcome = favouriteFromSelection({
      projectId: fields.projectId,
      phaseId: fields.phaseId,
      activityId: fields.activityId,
      hours: completedDuration(fields.duration),
      notes: fields.notes,
      projectName: project?.name,
      phaseName,
      activityName: activity?.name,
    });
    if ("problem" in outcome) return setFavouriteMessage({ kind: "error", text: outcome.problem });
    setSavingFavourite(true);
    try {
      const favourite = await createFavourite(outcome.favourite);
      setFavouriteMessage({ kind: "success", text: SAVED_AS_FAVOURITE });
      await onFavouriteSaved(favourite);
    } catch (e) {
      setFavouriteMessage({ kind: "error", text: favouriteSaveErrorText(e) });
    } finally {
      setSavingFavourite(false);
    }
  };

  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    if (!busy) void run(primary);
  };

  return (
    <form className="track-entry" aria-label="Add time" onSubmit={onSubmit} noValidate>
      <MyWorkPicker
        report={myWork}
        offeredProjectIds={offeredIds}
        value={fields.myWorkKey}
        onChoose={(key, fill) => setFields((f) => withMyWork(f, key, fill))}
      />
      <div className="field">
        <label className="field__label" htmlFor={ids.date}>
          Date
        </label>
        <input id={ids.date} className="field__control" type="date" required value={fields.date} onChange={(e) => set({ date: e.target.value })} />
      </div>
      <ProjectCombobox projects={ordered} value={fields.projectId} onChange={(id) => setFields((f) => withProject(f, id))} autoFocus />
      {projectItems.length > 0 && (
        <div className="field">
          <label className="field__label" htmlFor={ids.workItem}>
            Work item
          </label>
          <select
            id={ids.workItem}
            className="field__control"
            value={fields.workItemId}
            disabled={phaseItems.length === 0}
            onChange={(e) => setFields((f) => withWorkItem(f, projectItems.find((w) => w.id === e.target.value), defaultActivityId))}
          >
            <option value="">— select —</option>
            {phaseItems.map((item) => (
              <option key={item.id} value={item.id}>
                {workItemPath(item)}
              </option>
            ))}
          </select>
          {phaseItems.length === 0 && <p className="field__hint">{`No work items${fields.phaseId ? " in this phase" : ""}.`}</p>}
        </div>
      )}
      {projectPhases.length > 0 && (
        <PhaseSelect phases={projectPhases} value={fields.phaseId} onChange={(phaseId) => setFields((f) => withPhase(f, phaseId))} />
      )}
      <div className="field">
        <label className="field__label" htmlFor={ids.activity}>
          Activity
        </label>
        <select id={ids.activity} className="field__control" value={fields.activityId} onChange={(e) => set({ activityId: e.target.value })}>
          <option value="">— select —</option>
          {offeredActivities.map((a) => (
            <option key={a.id} value={a.id}>
              {a.name}
            </option>
          ))}
        </select>
        {fields.projectId && !choice.projectHasAssignments && <p className="field__hint">{NO_ACTIVITIES_ASSIGNED_COMPANION}</p>}
        {fields.projectId && choice.phaseHasNone && <p className="field__hint">{NO_ACTIVITIES_FOR_PHASE}</p>}
      </div>
      <DurationFieldsInput label="Duration" value={fields.duration} onChange={(duration) => set({ duration })} />
      <div className="field">
        <label className="field__label" htmlFor={ids.notes}>
          Notes
        </label>
        <input id={ids.notes} className="field__control" placeholder="What did you work on?" value={fields.notes} onChange={(e) => set({ notes: e.target.value })} />
      </div>
      {error && (
        <p className="track-entry__error" role="alert">
          {error}
        </p>
      )}
      {favouriteMessage && (
        <p className={`track-entry__${favouriteMessage.kind}`} role={favouriteMessage.kind === "error" ? "alert" : "status"}>
          {favouriteMessage.text}
        </p>
      )}
      <div className="track-companion__actions">
        <button type="submit" className="button button--primary" disabled={busy}>
          {submitting ? "Saving…" : mobile ? (
            <>
              <Play size={14} aria-hidden="true" /> Start timer
            </>
          ) : (
            "Enter time"
          )}
        </button>
        <button type="button" className="button button--secondary" disabled={busy || savingFavourite || !project || !activity} onClick={() => void saveFavourite()}>
          {savingFavourite ? "Saving favourite…" : "Save as favourite"}
        </button>
        <button type="button" className="button button--secondary" disabled={busy} onClick={() => void run(secondary)}>
          {mobile ? (
            <>
              <Clock size={14} aria-hidden="true" /> Add completed time
            </>
          ) : (
            "Start timer instead"
          )}
        </button>
        <button type="button" className="button button--ghost" onClick={onClose}>
          Cancel
        </button>
      </div>
    </form>
  );
}

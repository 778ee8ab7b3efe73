import { ChevronLeft, ChevronRight, Plus } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useSearchParams } from "react-router";
import { Banner } from "../../../components/Banner";
import { EmptyState } from "../../../components/EmptyState";
import { PageHeader } from "../../../components/PageChrome";
import { Skeleton } from "../../../components/Skeleton";
import { PetWidget, type PetWidgetHandle } from "../../../components/pet/PetWidget";
import { AnimatedClock } from "../../../components/time/AnimatedClock";
import { ManageFavouritesDialog } from "../../../components/time/ManageFavouritesDialog";
import { TimerHero } from "../../../components/time/TimerHero";
import { useRecentEntries } from "../../../components/time/useRecentEntries";
import { addDaysIso, todayLocal } from "../../../lib/format/dates";
import { formatDuration } from "../../../lib/format/duration";
import { useLocalToday } from "../../../lib/hooks/useLocalToday";
import { useOrgFeatures } from "../../../lib/org/OrgFeatureProvider";
import { useSession } from "../../../lib/session/useSession";
import { onTimeEntriesChanged } from "../../../lib/timeEntriesSignal";
import { isManagerRole } from "../../../lib/types";
import { deleteTimeEntry, getCurrentTimer, listFavourites, listTimeEntries, startTimer, stopTimer, updateTimeEntry } from "../../../lib/time/api";
import { listApprovals, type Approval } from "../../../lib/time/approvalsApi";
import {
  getProject,
  listActivities,
  listMyProjects,
  listPhases,
  listTaskAssignments,
  type ActivityRecord,
  type PhaseRecord,
  type ProjectRecord,
  type TaskAssignmentRecord,
} from "../../../lib/time/catalogueApi";
import { useClockPreferences } from "../../../lib/time/clockPreferences";
import { approvalStatusOn, elapsedSeconds, lockReasonOf, resolveUnknownProjects, runningEntry, writeErrorText } from "../../../lib/time/entryRules";
import type { Favourite, TimeEntry } from "../../../lib/time/model";
import { buildQuickAddChips } from "../../../lib/time/quickAdd";
import { listActiveProjects } from "../../../lib/time/timesheetsApi";
import { AddEntryForm } from "./AddEntryForm";
import { dayTotals, groupByProject, withRunningTimer } from "./dayData";
import { EntryRow } from "./EntryRow";
import { useEntryFormLookups } from "./useEntryFormLookups";
import "./day.css";

const REFRESH_MS = 10_000;

const dayTitleFormat = new Intl.DateTimeFormat("en-AU", { weekday: "short", day: "numeric", month: "short", timeZone: "UTC" });
const longDateFormat = new Intl.DateTimeFormat("en-AU", { weekday: "long", day: "numeric", month: "long", year: "numeric", timeZone: "UTC" });

/** A calendar date shown as written, whatever the viewer's time zone. */
export function dayLabel(date: string, format = dayTitleFormat): string {
  return format.format(new Date(`${date}T00:00:00Z`));
}

interface Catalogue {
  projects: ProjectRecord[];
  labelProjects: ProjectRecord[];
  activities: ActivityRecord[];
  phases: PhaseRecord[];
  assignments: TaskAssignmentRecord[];
  assignedIds?: Set<string>;
}

type Dialog = { kind: "add"; projectId?: string; phaseId?: string; activityId?: string } | { kind: "copy"; entry: TimeEntry };

const PREFILL_KEYS = ["addProject", "addPhase", "addActivity"];

/** Links from elsewhere (a project's dashboard) open the dialog prefilled. */
function prefillDialog(params: URLSearchParams): Dialog | undefined {
  const projectId = params.get("addProject");
  if (!projectId) return undefined;
  return { kind: "add", projectId, phaseId: params.get("addPhase") ?? undefined, activityId: params.get("addActivity") ?? undefined };
}

export default function DayPage() {
  const session = useSession();
  const features = useOrgFeatures();
  const userId = session?.user.id ?? "";
  const manager = isManagerRole(session?.org.role);
  const today = useLocalToday();
  // No day picked means today, whichever day that is: a page left open on
  // today moves on at midnight, one showing another day stays there.
  const [picked, setPicked] = useState<string | undefined>();
  const day = picked ?? today;
  const [loaded, setLoaded] = useState<{ day: string; entries: TimeEntry[]; approvals: Approval[] } | undefined>();
  const [catalogue, setCatalogue] = useState<Catalogue | undefined>();
  const [loadError, setLoadError] = useState<string | undefined>();
  const [actionError, setActionError] = useState<string | undefined>();
  const [searchParams, setSearchParams] = useSearchParams();
  const [dialog, setDialog] = useState<Dialog | undefined>(() => prefillDialog(searchParams));
  const [resuming, setResuming] = useState(false);
  const [favourites, setFavourites] = useState<Favourite[]>([]);
  const [managingFavourites, setManagingFavourites] = useState(false);
  const [now, setNow] = useState(() => Date.now());
  const { recents, reload: reloadRecents } = useRecentEntries();
  const lookups = useEntryFormLookups({
    workItems: features.enabled("smartsheet.sheet_tracking"),
    budgets: features.enabled("budget_warnings"),
    myWork: features.enabled("my_work_items"),
    cacheBudgetsByMonth: true,
  });
  const clock = useClockPreferences(userId);
  const pet = useRef<PetWidgetHandle>(null);
  const latest = useRef(0);
  const approvalsOn = features.enabled("approvals");

  const loadEntries = useCallback(async () => {
    const request = ++latest.current;
    const [dayEntries, timer, approvals] = await Promise.all([
      listTimeEntries({ from: day, to: day, user_id: userId }),
      getCurrentTimer().catch(() => null),
      // Approvals only lock rows; without them the rows stay editable and the Service still refuses.
      approvalsOn ? listApprovals({ user_id: userId, from: day, to: day }).catch(() => []) : Promise.resolve([]),
    ]);
    if (request === latest.current) setLoaded({ day, entries: withRunningTimer(dayEntries, timer), approvals });
    return [...dayEntries, ...(timer ? [timer] : [])];
  }, [day, userId, approvalsOn]);
  // What was loaded for another day is not shown under this one.
  const entries = loaded?.day === day ? loaded.entries : undefined;

  // Full load: entries, the pickers' lists and projects the entries name but the list lacks.
  useEffect(() => {
    let live = true;
    void (async () => {
      try {
        const [loadedEntries, projects, activities, mine] = await Promise.all([
          loadEntries(),
          listActiveProjects(),
          listActivities(),
          manager ? listMyProjects().catch(() => undefined) : Promise.resolve(undefined),
        ]);
        const [phases, assignments] = await Promise.all([listPhases(), listTaskAssignments()]);
        const unknown = await resolveUnknownProjects(projects, loadedEntries, userId, getProject);
        if (!live) return;
        setCatalogue({
          projects,
          labelProjects: [...projects, ...(unknown as ProjectRecord[])],
          activities,
          phases,
          assignments,
          assignedIds: mine ? new Set(mine.map((p) => p.id)) : undefined,
        });
        setLoadError(undefined);
      } catch (failure) {
        if (live) setLoadError(writeErrorText(failure, "Failed to load day"));
      }
    })();
    return () => {
      live = false;
    };
  }, [loadEntries, manager, userId, features.settings]);

  useEffect(() => {
    const refresh = () => void loadEntries().catch(() => {});
    const timer = window.setInterval(refresh, REFRESH_MS);
    const stop = onTimeEntriesChanged(refresh);
    return () => {
      window.clearInterval(timer);
      stop();
    };
  }, [loadEntries]);

  const loadFavourites = useCallback(() => listFavourites().then(setFavourites, () => {}), []);
  useEffect(() => {
    void loadFavourites();
  }, [loadFavourites]);

  // The prefill was read into the dialog on mount; the address is left clean.
  useEffect(() => {
    if (!PREFILL_KEYS.some((key) => searchParams.has(key))) return;
    const next = new URLSearchParams(searchParams);
    for (const key of PREFILL_KEYS) next.delete(key);
    setSearchParams(next, { replace: true });
  }, [searchParams, setSearchParams]);

  const setDay = (next: string) => setPicked(next === today ? undefined : next);

  const running = entries ? runningEntry(entries) : undefined;
  useEffect(() => {
    if (!running) return;
    const id = window.setInterval(() => setNow(Date.now()), 1000);
    return () => window.clearInterval(id);
  }, [running]);
  const runningSeconds = running ? elapsedSeconds(running.timerStartedAt, now) : 0;

  const ids = useMemo(() => new Set(catalogue?.projects.map((p) => p.id) ?? []), [catalogue]);
  const phasesByProject = useMemo(() => groupByProject(catalogue?.phases ?? [], ids), [catalogue, ids]);
  const assignmentsByProject = useMemo(() => groupByProject(catalogue?.assignments ?? [], ids), [catalogue, ids]);
  const chips = useMemo(() => buildQuickAddChips(favourites, recents), [favourites, recents]);

  const namesOf = (entry: TimeEntry) => ({
    projectName: catalogue?.labelProjects.find((p) => p.id === entry.projectId)?.name,
    phaseName: entry.phaseId ? catalogue?.phases.find((ph) => ph.id === entry.phaseId)?.name : undefined,
    activityName: catalogue?.activities.find((a) => a.id === entry.taskId)?.name,
  });

  const afterWrite = () => {
    void loadEntries().catch(() => {});
    reloadRecents();
    pet.current?.refresh();
  };

  const act = async (work: () => Promise<unknown>, fallback: string): Promise<boolean> => {
    setActionError(undefined);
    try {
      await work();
      afterWrite();
      return true;
    } catch (failure) {
      setActionError(writeErrorText(failure, fallback));
      return false;
    }
  };

  const resume = async (entry: TimeEntry) => {
    if (running || resuming) return;
    setResuming(true);
    await act(
      () =>
        startTimer({
          project_id: entry.projectId,
          task_id: entry.taskId,
          work_item_id: entry.workItemId ?? null,
          phase_id: entry.phaseId ?? null,
          notes: entry.notes ?? null,
          spent_date: todayLocal(),
        }),
      "Failed to resume timer",
    );
    setResuming(false);
  };

  const stopped = (entries ?? []).filter((e) => !e.isRunning);
  const totals = dayTotals(entries ?? [], running, runningSeconds);
  const count = stopped.length + (running ? 1 : 0);
  const isToday = day === today;
  const runningNames = running ? namesOf(running) : undefined;
  const lockOf = (entry: TimeEntry) =>
    entry.isRunning ? undefined : lockReasonOf(entry, approvalStatusOn(loaded?.approvals ?? [], userId, entry.spentDate));

  return (
    <div className="day-page">
      <PageHeader
        title={isToday ? "Today" : dayLabel(day)}
        subtitle={isToday ? dayLabel(day, longDateFormat) : undefined}
        actions={
          <div className="day-page__nav">
            <button type="button" className="button button--ghost" aria-label="Previous day" onClick={() => setDay(addDaysIso(day, -1))}>
              <ChevronLeft size={18} aria-hidden="true" />
            </button>
            {!isToday && (
              <button type="button" className="button button--secondary" onClick={() => setDay(today)}>
                Today
              </button>
            )}
            <button type="button" className="button button--ghost" aria-label="Next day" onClick={() => setDay(addDaysIso(day, 1))}>
              <ChevronRight size={18} aria-hidden="true" />
            </button>
          </div>
        }
      />
      {loadError && <Banner variant="danger">{loadError}</Banner>}
      {actionError && (
        <Banner variant="danger" onDismiss={() => setActionError(undefined)}>
          {actionError}
        </Banner>
      )}
      <section className="day-hero" aria-label="Day summary">
        <div className="day-hero__timer">
          {running ? (
            <TimerHero
              entry={running}
              projectName={runningNames?.projectName}
              phaseName={runningNames?.phaseName}
              activityName={runningNames?.activityName}
              onStop={() => void act(stopTimer, "Failed to stop timer")}
            />
          ) : (
            <div className="day-hero__idle">
              <p className="day-hero__eyebrow">No timer running</p>
              <h2 className="day-hero__title">Ready when you are</h2>
              <p className="day-hero__caption">Start a timer or add a completed entry.</p>
              <button type="button" className="button button--primary" onClick={() => setDialog({ kind: "add" })}>
                Add entry
              </button>
            </div>
          )}
        </div>
        <div className="day-hero__totals">
          <p className="day-hero__eyebrow">Today</p>
          <AnimatedClock elapsedSeconds={totals.worked} preferences={{ ...clock, showSeconds: !!running && clock.showSeconds }} />
          {totals.worked > 0 && (
            <p className="day-hero__caption">
              Billable {formatDuration(totals.billable)} · Non-billable {formatDuration(totals.nonBillable)}
            </p>
          )}
          {totals.excluded > 0 && <p className="day-hero__caption">Excluded {formatDuration(totals.excluded)}</p>}
          {running && <p className="day-hero__caption">{formatDuration(totals.stoppedWorked)} logged · timer running</p>}
        </div>
        {/* The widget is its own card, and shows nothing for a person without a pet: no empty card then. */}
        {features.enabled("companion_pet") && <PetWidget ref={pet} size="full" allowChange={false} timerRunning={!!running} />}
      </section>
      <section className="day-list" aria-labelledby="day-list-title">
        <div className="day-list__header">
          <h2 id="day-list-title" className="day-list__title">
            Today · {count} {count === 1 ? "entry" : "entries"}
          </h2>
          <button type="button" className="button button--secondary" onClick={() => setDialog({ kind: "add" })}>
            <Plus size={16} aria-hidden="true" /> Add entry
          </button>
        </div>
        {!entries || !catalogue ? (
          loadError ? null : <Skeleton rows={4} />
        ) : count === 0 ? (
          <EmptyState
            title="Nothing logged yet"
            description="Add a completed entry or start a timer to begin tracking today."
            action={
              <button type="button" className="button button--primary" onClick={() => setDialog({ kind: "add" })}>
                <Plus size={16} aria-hidden="true" /> Add entry
              </button>
            }
          />
        ) : (
          <ul className="day-list__entries" aria-label="Entries">
            {[...stopped, ...(running ? [running] : [])].map((entry) => (
              <EntryRow
                key={entry.id}
                entry={entry}
                names={namesOf(entry)}
                lock={lockOf(entry)}
                runningSeconds={entry.isRunning ? runningSeconds : undefined}
                timerRunning={!!running}
                resuming={resuming}
                onCopy={() => setDialog({ kind: "copy", entry })}
                onResume={() => void resume(entry)}
                onStop={() => void act(stopTimer, "Failed to stop timer")}
                onSave={(hoursSeconds, notes) => act(() => updateTimeEntry(entry.id, { hours_seconds: hoursSeconds, notes }), "Failed to save entry")}
                onDelete={() => act(() => deleteTimeEntry(entry.id), "Failed to delete entry")}
              />
            ))}
          </ul>
        )}
      </section>
      {dialog && catalogue && (
        <AddEntryForm
          key={dialog.kind === "copy" ? `copy:${dialog.entry.id}` : "add"}
          date={day}
          projects={catalogue.projects}
          activities={catalogue.activities}
          phasesByProject={phasesByProject}
          assignmentsByProject={assignmentsByProject}
          initialProjectId={dialog.kind === "add" ? dialog.projectId : undefined}
          initialPhaseId={dialog.kind === "add" ? dialog.phaseId : undefined}
          initialActivityId={dialog.kind === "add" ? dialog.activityId : undefined}
          copyOf={dialog.kind === "copy" ? { entry: dialog.entry, projectName: namesOf(dialog.entry).projectName } : undefined}
          timerRunning={!!running}
          chips={chips}
          onManageFavourites={() => setManagingFavourites(true)}
          mayAddUnassigned={manager}
          assignedProjectIds={catalogue.assignedIds}
          workItemsByProject={lookups.workItemsByProject}
          budgetStatus={lookups.budgetStatus}
          myWork={lookups.myWork}
          onSelectionChange={lookups.onSelectionChange}
          onFavouriteSaved={() => {
            void loadFavourites();
            reloadRecents();
          }}
          onSaved={afterWrite}
          onClose={() => setDialog(undefined)}
        />
      )}
      {managingFavourites && (
        <ManageFavouritesDialog favourites={favourites} onClose={() => setManagingFavourites(false)} onChanged={loadFavourites} />
      )}
    </div>
  );
}

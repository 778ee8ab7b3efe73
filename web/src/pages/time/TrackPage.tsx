// The Track page. Inside the desktop host, or with ?compact=1, it is the
// companion view: the running timer, this installation's favourites and
// today's progress. The full-width log-time face of /track comes later.
import { Star } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useNavigate, useSearchParams } from "react-router";
import { Banner } from "../../components/Banner";
import { Skeleton } from "../../components/Skeleton";
import { PetWidget, type PetWidgetHandle } from "../../components/pet/PetWidget";
import { DailyProgressCard } from "../../components/time/DailyProgressCard";
import { DisplayedFavouritesDialog } from "../../components/time/DisplayedFavouritesDialog";
import { FavouriteForm } from "../../components/time/FavouriteForm";
import { RunningTimerEditControl } from "../../components/time/RunningTimerEditControl";
import { TimerHero } from "../../components/time/TimerHero";
import { useQuickAddShortcuts } from "../../components/time/useQuickAddShortcuts";
import { todayLocal } from "../../lib/format/dates";
import { CompanionHeader } from "../../components/companion/CompanionHeader";
import { CompanionFooter } from "../../components/companion/CompanionFooter";
import { IdlePrompt } from "../../components/companion/IdlePrompt";
import { SettingsPanel } from "../../components/companion/SettingsPanel";
import { SyncIssuesBanner } from "../../components/companion/SyncIssuesBanner";
import { signOut } from "../../lib/api/auth";
import { useOutbox } from "../../lib/companion/useOutbox";
import { FavouriteRows } from "./track/FavouriteRows";
import { ReviewCard } from "./track/ReviewCard";
import { mergeById, reviewSpan, spanContains, type ReviewRange } from "./track/review";
import { runningTimerLabel } from "../../lib/companion/hostEvents";
import { useCompanionHost } from "../../lib/companion/useCompanionHost";
import { PRODUCT_NAME } from "../../lib/documentTitle";
import { hostWindow, isDesktopHost } from "../../lib/host/bridge";
import { currentSurface } from "../../lib/surface";
import { useOrgFeatures } from "../../lib/org/OrgFeatureProvider";
import { useSession } from "../../lib/session/useSession";
import { listFavourites, listTimeEntries, reorderFavourites, startTimer, stopTimer, updateTimeEntry } from "../../lib/time/api";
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
} from "../../lib/time/catalogueApi";
import { listApprovals } from "../../lib/time/approvalsApi";
import { weekStartOf } from "../../lib/format/dates";
import { lockReasonOf, resolveUnknownProjects, runningEntry, writeErrorText } from "../../lib/time/entryRules";
import type { Favourite, TimeEntry } from "../../lib/time/model";
import {
  buildQuickAddChips,
  displayedFavourites,
  readDisplayedIds,
  withNewFavouriteFirst,
  writeDisplayedIds,
  type QuickAddChip,
} from "../../lib/time/quickAdd";
import NotYetAvailablePage from "../../app/NotYetAvailablePage";
import "./track.css";

const REFRESH_MS = 10_000;
const TIMER_ACTION_FALLBACK = "Something went wrong. Please try again.";
const DISCARD_FALLBACK = "Failed to discard idle time";

interface Catalogue {
  projects: ProjectRecord[];
  /** Active projects plus those only referenced by entries, for labels. */
  labelProjects: ProjectRecord[];
  activities: ActivityRecord[];
  phases: PhaseRecord[];
  assignments: TaskAssignmentRecord[];
}

function isCompactRequest(value: string | null): boolean {
  return value === "1" || value === "true";
}

export default function TrackPage() {
  const [params] = useSearchParams();
  if (!isDesktopHost() && !isCompactRequest(params.get("compact"))) return <NotYetAvailablePage title="Track time" />;
  return <CompanionView />;
}

function CompanionView() {
  const capabilities = currentSurface();
  const session = useSession();
  const userId = session?.user.id;
  const features = useOrgFeatures();
  const [entries, setEntries] = useState<TimeEntry[]>([]);
  const [favourites, setFavourites] = useState<Favourite[]>([]);
  const [catalogue, setCatalogue] = useState<Catalogue | null>(null);
  const [loaded, setLoaded] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [storedIds, setStoredIds] = useState(readDisplayedIds);
  const [managerOpen, setManagerOpen] = useState(false);
  const [formOpen, setFormOpen] = useState(false);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [range, setRange] = useState<ReviewRange>("day");
  const [anchor, setAnchor] = useState(todayLocal);
  const [approvalByWeek, setApprovalByWeek] = useState<Record<string, string>>({});
  const approvalsOn = features.enabled("approvals");
  const [idleSeconds, setIdleSeconds] = useState<number | null>(null);
  const busyRef = useRef(false);
  const outbox = useOutbox();

  // Inside the shell the companion is the whole application, so it carries the product's name.
  useEffect(() => {
    if (!capabilities.desktopChrome) return;
    document.title = PRODUCT_NAME;
    hostWindow.setTitle(PRODUCT_NAME).catch(() => undefined);
  }, [capabilities.desktopChrome]);
  const navigate = useNavigate();
  const pet = useRef<PetWidgetHandle>(null);
  const generation = useRef(0);

  const reload = useCallback(async () => {
    if (!userId) return;
    const request = ++generation.current;
    const today = todayLocal();
    const span = reviewSpan(range, anchor);
    // Today is always loaded too: the running timer must be found whichever range is reviewed.
    const [rangeEntries, todayEntries, favouriteList, approvals] = await Promise.all([
      listTimeEntries({ from: span.from, to: span.to, user_id: userId }),
      spanContains(span, today) ? Promise.resolve([]) : listTimeEntries({ from: today, to: today, user_id: userId }),
      listFavourites(),
      // Approvals only lock rows; without them the rows simply stay editable.
      approvalsOn ? listApprovals({ user_id: userId, from: span.from, to: span.to }).catch(() => []) : Promise.resolve([]),
    ]);
    if (request !== generation.current) return;
    setApprovalByWeek(Object.fromEntries(approvals.map((a) => [a.weekStart, a.status])));
    setEntries(mergeById(rangeEntries, todayEntries));
    setFavourites(favouriteList);
  }, [userId, range, anchor, approvalsOn]);

  useEffect(() => {
    if (!userId) return;
    let current = true;
    Promise.all([reload(), listMyProjects(), listActivities(), listPhases(), listTaskAssignments()])
      .then(async ([, projects, activities, phases, assignments]) => {
        if (!current) return;
        setCatalogue({ projects, labelProjects: projects, activities, phases, assignments });
      })
      .catch((e: unknown) => current && setError(e instanceof Error && e.message ? e.message : "Failed to load"))
      .finally(() => current && setLoaded(true));
    const interval = window.setInterval(() => {
      // Refresh errors are ignored: the next tick tries again.
      reload().catch(() => {});
    }, REFRESH_MS);
    return () => {
      current = false;
      generation.current += 1;
      window.clearInterval(interval);
    };
  }, [userId, reload]);

  // Entries may point at projects the person can no longer pick; they still need names.
  useEffect(() => {
    if (!catalogue || !userId) return;
    let current = true;
    void resolveUnknownProjects(catalogue.labelProjects, entries, userId, getProject).then((extra) => {
      if (current && extra.length > 0) {
        setCatalogue((c) => (c ? { ...c, labelProjects: [...c.labelProjects, ...(extra as ProjectRecord[])] } : c));
      }
    });
    return () => {
      current = false;
    };
  }, [catalogue, entries, userId]);

  const running = runningEntry(entries);
  const shown = useMemo(() => displayedFavourites(favourites, storedIds), [favourites, storedIds]);
  const chips = useMemo(
    () =>
      buildQuickAddChips(shown, []).filter(
        (chip) => !running || chip.projectId !== running.projectId || chip.taskId !== running.taskId || (chip.phaseId ?? null) !== (running.phaseId ?? null),
      ),
    [shown, running],
  );

  // The busy reference also guards writes started by host events, which can
  // arrive before the render that disables the buttons.
  const act = async (action: () => Promise<unknown>, fallback = TIMER_ACTION_FALLBACK): Promise<boolean> => {
    if (busyRef.current) return false;
    busyRef.current = true;
    setBusy(true);
    setError(null);
    try {
      await action();
      await reload().catch(() => {});
      pet.current?.refresh();
      return true;
    } catch (e) {
      setError(writeErrorText(e, fallback));
      return false;
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  };

  const startFavourite = (favourite: Favourite) =>
    void act(() =>
      startTimer({
        project_id: favourite.projectId,
        task_id: favourite.taskId,
        phase_id: favourite.phaseId ?? null,
        spent_date: todayLocal(),
        notes: favourite.notes ?? null,
        billable: favourite.billable,
        ...(favourite.defaultDurationSeconds ? { hours_seconds: favourite.defaultDurationSeconds } : {}),
      }),
    );

  const startChip = (chip: QuickAddChip) => {
    if (busy) return;
    void act(() =>
      startTimer({
        project_id: chip.projectId,
        task_id: chip.taskId,
        phase_id: chip.phaseId,
        spent_date: todayLocal(),
        notes: chip.notes,
        billable: chip.billable,
        ...(chip.defaultDurationSeconds ? { hours_seconds: chip.defaultDurationSeconds } : {}),
      }),
    );
  };
  useQuickAddShortcuts(chips, loaded && !busy && !managerOpen, startChip);

  const onFavouriteSaved = async (favourite: Favourite) => {
    // A favourite saved here goes first, in the person's list and on display.
    const ids = withNewFavouriteFirst(
      favourites.map((f) => f.id),
      favourite.id,
    );
    setStoredIds(writeDisplayedIds(withNewFavouriteFirst(storedIds ?? shown.map((f) => f.id), favourite.id)));
    try {
      await reorderFavourites(ids);
    } catch (e) {
      setError(e instanceof Error && e.message ? e.message : "Failed to reorder favourites");
    }
    setFormOpen(false);
    await reload().catch(() => {});
  };

  const names = (entry: TimeEntry) => ({
    projectName: catalogue?.labelProjects.find((p) => p.id === entry.projectId)?.name,
    phaseName: catalogue?.phases.find((p) => p.id === entry.phaseId)?.name,
    activityName: catalogue?.activities.find((a) => a.id === entry.taskId)?.name,
  });
  const runningNames = running ? names(running) : undefined;
  const runningLabel = runningNames ? runningTimerLabel(runningNames.projectName, runningNames.phaseName, runningNames.activityName) : null;

  useCompanionHost(
    capabilities.surface,
    { loaded, recording: !!running, label: runningLabel, displayed: shown },
    { stopTimer: () => void act(stopTimer), startFavourite, setIdleSeconds },
  );

  // Idle time is cut from the stopped entry and the work carries on in a
  // fresh timer, so the person's day keeps going without the away time.
  const discardIdle = async (idle: number) => {
    if (!running) return;
    const ok = await act(async () => {
      const stopped = await stopTimer();
      await updateTimeEntry(stopped.id, {
        hours_seconds: Math.max(0, Math.floor(stopped.hoursSeconds) - Math.floor(idle)),
      });
      await startTimer({
        project_id: stopped.projectId,
        task_id: stopped.taskId,
        phase_id: stopped.phaseId ?? null,
        spent_date: todayLocal(),
        notes: stopped.notes ?? null,
        billable: stopped.billable,
      });
    }, DISCARD_FALLBACK);
    if (ok) setIdleSeconds(null);
  };

  return (
    <main className="track-companion" aria-label="Track time">
      <CompanionHeader capabilities={capabilities} recording={!!running} onOpenSettings={() => setSettingsOpen(true)} />
      {settingsOpen ? (
        <SettingsPanel
          capabilities={capabilities}
          onClose={() => setSettingsOpen(false)}
          onSignOut={() => void signOut().then(() => navigate("/login"))}
        />
      ) : !loaded ? (
        <Skeleton rows={3} />
      ) : (
        <>
          {error && (
            <Banner variant="danger" onDismiss={() => setError(null)}>
              {error}
            </Banner>
          )}
          <SyncIssuesBanner issues={outbox.issues} onDismiss={outbox.dismissIssues} />
          {running && idleSeconds !== null && idleSeconds > 0 && (
            <IdlePrompt idleSeconds={idleSeconds} discarding={busy} onKeep={() => setIdleSeconds(null)} onDiscard={() => void discardIdle(idleSeconds)} />
          )}
          {features.enabled("companion_pet") && <PetWidget ref={pet} size="companion" timerRunning={!!running} />}
          {running && (
            <div className="track-companion__timer">
              <TimerHero entry={running} {...names(running)} compact autoFocusStop stopping={busy} onStop={() => void act(stopTimer)} />
              <RunningTimerEditControl key={running.id} entry={running} onSaved={() => void reload().catch(() => {})} />
            </div>
          )}
          <section className="track-companion__card" aria-labelledby="track-favourites-title">
            <h2 id="track-favourites-title" className="track-companion__eyebrow">
              <Star size={14} aria-hidden="true" /> Favourites
            </h2>
            {favourites.length === 0 ? (
              <p className="track-companion__empty">No favourites yet. Use Add time, then Save as favourite.</p>
            ) : shown.length === 0 ? (
              <p className="track-companion__empty">No favourites selected for this installation.</p>
            ) : (
              <FavouriteRows favourites={shown} running={running} busy={busy} onStart={startFavourite} />
            )}
            <div className="track-companion__actions">
              <button type="button" className="button button--secondary" onClick={() => setManagerOpen(true)}>
                Manage favourites
              </button>
              <button type="button" className="button button--secondary" aria-expanded={formOpen} onClick={() => setFormOpen((open) => !open)}>
                {formOpen ? "Close entry form" : "Add time"}
              </button>
            </div>
            {formOpen && catalogue && (
              <FavouriteForm
                projects={catalogue.projects}
                phases={catalogue.phases}
                activities={catalogue.activities}
                assignments={catalogue.assignments}
                onSaved={onFavouriteSaved}
                onCancel={() => setFormOpen(false)}
              />
            )}
          </section>
          <ReviewCard
            range={range}
            anchor={anchor}
            entries={entries.filter((e) => !e.isRunning && spanContains(reviewSpan(range, anchor), e.spentDate))}
            running={running}
            names={names}
            lockOf={(entry) => lockReasonOf(entry, approvalByWeek[weekStartOf(entry.spentDate, 1)])}
            busy={busy}
            onRange={setRange}
            onAnchor={setAnchor}
            onStartFrom={(entry) =>
              void act(() =>
                startTimer({
                  project_id: entry.projectId,
                  task_id: entry.taskId,
                  phase_id: entry.phaseId ?? null,
                  spent_date: todayLocal(),
                  notes: entry.notes ?? null,
                }),
              )
            }
            onStop={() => void act(stopTimer)}
            onChanged={() => void reload().catch(() => {})}
          />
          <DailyProgressCard />
        </>
      )}
      <CompanionFooter capabilities={capabilities} sync={outbox} />
      {managerOpen && (
        <DisplayedFavouritesDialog
          favourites={favourites}
          storedIds={storedIds}
          onChange={setStoredIds}
          onAddFavourite={() => {
            setManagerOpen(false);
            setFormOpen(true);
          }}
          onClose={() => setManagerOpen(false)}
        />
      )}
    </main>
  );
}

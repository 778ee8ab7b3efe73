import { ChevronDown, ChevronLeft, ChevronRight, ChevronUp } from "lucide-react";
import { Fragment, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { Banner } from "../../../components/Banner";
import { EmptyState } from "../../../components/EmptyState";
import { PageHeader } from "../../../components/PageChrome";
import { Skeleton } from "../../../components/Skeleton";
import { QuickAddStrip } from "../../../components/time/QuickAddStrip";
import { useQuickAddShortcuts } from "../../../components/time/useQuickAddShortcuts";
import { useRecentEntries } from "../../../components/time/useRecentEntries";
import { addDaysIso, todayLocal, weekStartOf } from "../../../lib/format/dates";
import { parseDuration } from "../../../lib/format/duration";
import { usePersistedWeekView } from "./usePersistedWeekView";
import { useOrgFeatures } from "../../../lib/org/OrgFeatureProvider";
import { useOrgSettings } from "../../../lib/org/useOrgSettings";
import { useSession } from "../../../lib/session/useSession";
import { listApprovals, submitWeek, type Approval } from "../../../lib/time/approvalsApi";
import { createTimeEntry, deleteTimeEntry, getCurrentTimer, listTimeEntries, startTimer, stopTimer, updateTimeEntry } from "../../../lib/time/api";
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
import { DURATION_HINT, entryLabelWithWorkItem, projectColourClass, resolveUnknownProjects, writeErrorText } from "../../../lib/time/entryRules";
import type { TimeEntry } from "../../../lib/time/model";
import { buildQuickAddChips, type QuickAddChip } from "../../../lib/time/quickAdd";
import { listActiveProjects } from "../../../lib/time/timesheetsApi";
import { decimalHours, planCellChange } from "./cellArithmetic";
import { QuickAddRow } from "./QuickAddRow";
import { RunningTimerModal } from "./RunningTimerModal";
import { WEEK_STATUS_LABELS, weekApprovalSummary } from "./weekApproval";
import { createCellSaveQueue } from "./cellSaveQueue";
import { buildWeekGrid, cellKey, inCell, pendingCellEntries, weekDays, type ActivityView, type AddedRow } from "./weekGrid";
import { WeekAddTimeInput } from "./WeekAddTimeInput";
import { focusDescription, searchWeekGrid, type WeekFocus } from "./weekSearch";
import "./week.css";

const REFRESH_MS = 10_000;
const headerDay = new Intl.DateTimeFormat("en-AU", { weekday: "short", day: "numeric", month: "short", timeZone: "UTC" });
const fullDay = new Intl.DateTimeFormat("en-AU", { weekday: "long", day: "numeric", month: "long", year: "numeric", timeZone: "UTC" });
const asDate = (iso: string) => new Date(`${iso}T00:00:00Z`);
const dash = (seconds: number) => (seconds === 0 ? "—" : decimalHours(seconds));

interface Loaded {
  entries: TimeEntry[];
  timer: TimeEntry | null;
  projects: ProjectRecord[];
  knownProjects: ProjectRecord[];
  assignedIds: Set<string>;
  recent: TimeEntry[];
  activities: ActivityRecord[];
  phases: PhaseRecord[];
  assignments: TaskAssignmentRecord[];
}

const VIEW_CHOICES: { value: ActivityView; label: string; title: string }[] = [
  { value: "active", label: "Active", title: "Activities where you recorded time in the last 14 days" },
  { value: "all_assigned", label: "All assigned", title: "Activities on active projects where you are assigned" },
  { value: "all", label: "All", title: "Every available activity" },
];

export default function WeekPage() {
  const session = useSession();
  const features = useOrgFeatures();
  const { settings: orgSettings, failed: orgFailed } = useOrgSettings();
  const userId = session?.user.id ?? "";
  const weekStartDay = orgSettings?.weekStartDay ?? session?.org.weekStartDay;
  const today = todayLocal();
  const [offset, setOffset] = useState(0);
  const weekStart = weekStartDay ? addDaysIso(weekStartOf(today, weekStartDay), offset * 7) : undefined;
  const days = useMemo(() => (weekStart ? weekDays(weekStart, addDaysIso) : []), [weekStart]);
  const [data, setData] = useState<Loaded | undefined>();
  const [approvals, setApprovals] = useState<Approval[]>([]);
  const [loadError, setLoadError] = useState<string | undefined>();
  const [cellError, setCellError] = useState<string | undefined>();
  const [actionError, setActionError] = useState<string | undefined>();
  /** Cell totals typed and still being saved, by cell key. */
  const [pending, setPending] = useState<Map<string, number>>(() => new Map());
  const cellSaves = useRef(createCellSaveQueue());
  const [addedRows, setAddedRows] = useState<AddedRow[]>([]);
  const [openQuickAdd, setOpenQuickAdd] = useState<string | undefined>();
  const [collapsed, setCollapsed] = useState<Set<string>>(() => new Set());
  const [view, setView] = usePersistedWeekView();
  const [submitting, setSubmitting] = useState(false);
  const [timerOpen, setTimerOpen] = useState(false);
  const [stopping, setStopping] = useState(false);
  const [search, setSearch] = useState("");
  const [focus, setFocus] = useState<WeekFocus | undefined>();
  const { recents } = useRecentEntries();
  const chips = useMemo(() => buildQuickAddChips([], recents), [recents]);
  const approvalsOn = features.enabled("approvals");
  const phasesOn = features.enabled("project_phases");
  const latest = useRef(0);

  const reloadEntries = useCallback(async () => {
    if (!weekStart) return;
    const request = ++latest.current;
    const [entries, timer] = await Promise.all([
      listTimeEntries({ from: weekStart, to: addDaysIso(weekStart, 6), user_id: userId }),
      getCurrentTimer().catch(() => null),
    ]);
    if (request === latest.current) setData((current) => (current ? { ...current, entries, timer } : current));
  }, [weekStart, userId]);

  // Cell saves outlive a change of week; their reload is of the week shown when they end.
  const reloadShownWeek = useRef(reloadEntries);
  useEffect(() => {
    reloadShownWeek.current = reloadEntries;
  }, [reloadEntries]);

  const reloadApprovals = useCallback(async () => {
    if (!weekStart || !approvalsOn) return;
    const list = await listApprovals({ user_id: userId, from: weekStart, to: addDaysIso(weekStart, 6) }).catch(() => []);
    setApprovals(list);
  }, [weekStart, approvalsOn, userId]);

  useEffect(() => {
    if (!weekStart) return;
    let live = true;
    void (async () => {
      try {
        // Phases and allocations depend on nothing else loaded: asking for them at once saves a round trip.
        const [entries, timer, projects, mine, recent, activities, phases, rawAssignments] = await Promise.all([
          listTimeEntries({ from: weekStart, to: addDaysIso(weekStart, 6), user_id: userId }),
          getCurrentTimer().catch(() => null),
          listActiveProjects(),
          listMyProjects().catch(() => []),
          listTimeEntries({ from: addDaysIso(today, -13), to: today, user_id: userId }),
          listActivities(),
          listPhases(),
          listTaskAssignments(),
        ]);
        const unknown = await resolveUnknownProjects(projects, [...entries, ...recent, ...(timer ? [timer] : [])], userId, getProject);
        const phasedProjects = new Set(phases.map((p) => p.projectId));
        const assignments = phasesOn
          ? rawAssignments
          : rawAssignments.map((a) => (phasedProjects.has(a.projectId) ? a : { ...a, phaseId: null }));
        if (!live) return;
        setData({
          entries,
          timer,
          projects,
          knownProjects: [...projects, ...(unknown as ProjectRecord[])],
          assignedIds: new Set(mine.map((p) => p.id)),
          recent,
          activities,
          phases,
          assignments,
        });
        setAddedRows([]);
        setLoadError(undefined);
      } catch (failure) {
        if (live) setLoadError(writeErrorText(failure, "Failed to load week"));
      }
    })();
    return () => {
      live = false;
    };
    // Only the phases switch changes what is loaded: other feature changes need no reload.
  }, [weekStart, userId, today, phasesOn]);

  useEffect(() => {
    if (!weekStart || !approvalsOn) return;
    let live = true;
    listApprovals({ user_id: userId, from: weekStart, to: addDaysIso(weekStart, 6) }).then(
      (list) => live && setApprovals(list),
      () => live && setApprovals([]),
    );
    return () => {
      live = false;
    };
  }, [weekStart, approvalsOn, userId]);

  useEffect(() => {
    const id = window.setInterval(() => void reloadEntries().catch(() => {}), REFRESH_MS);
    return () => window.clearInterval(id);
  }, [reloadEntries]);

  // A save still running for a week no longer shown must not bring its project into this one.
  const pseudoEntries = useMemo(
    () => pendingCellEntries(pending, data?.entries ?? []).filter((e) => days.includes(e.spentDate)),
    [pending, data, days],
  );

  const grid = useMemo(
    () =>
      data && weekStart
        ? buildWeekGrid({
            days,
            view,
            weekEntries: [...data.entries, ...pseudoEntries],
            recentEntries: data.recent,
            projects: data.projects,
            knownProjects: data.knownProjects,
            assignedIds: data.assignedIds,
            activities: data.activities,
            phases: data.phases,
            assignments: data.assignments,
            addedRows,
            phasesFeature: features.enabled("project_phases"),
          })
        : [],
    [data, pseudoEntries, weekStart, days, view, addedRows, features],
  );

  // Search results and a focus show every block open: collapsing waits until they are cleared.
  const filtering = search.trim() !== "" || !!focus;
  const searched = useMemo(() => searchWeekGrid(grid, search, focus), [grid, search, focus]);
  const clearSearch = () => {
    setSearch("");
    setFocus(undefined);
  };

  // A recent chip adds its combination as a row, once.
  const fireChip = (chip: QuickAddChip) => {
    const phasesShown = features.enabled("project_phases") || !!data?.phases.some((p) => p.projectId === chip.projectId);
    const row = { projectId: chip.projectId, phaseId: phasesShown ? chip.phaseId : null, activityId: chip.taskId };
    setAddedRows((rows) =>
      rows.some((r) => r.projectId === row.projectId && r.phaseId === row.phaseId && r.activityId === row.activityId) ? rows : [...rows, row],
    );
  };
  useQuickAddShortcuts(chips, !timerOpen, fireChip);

  const running = data?.timer?.isRunning ? data.timer : data?.entries.find((e) => e.isRunning);
  const runningInWeek = !!running && days.includes(running.spentDate.slice(0, 10));
  const summary = weekStart ? weekApprovalSummary(approvals, userId, weekStart, runningInWeek) : undefined;
  const anyPhases = grid.some((b) => b.showPhases);
  const weekTotal = grid.reduce((s, b) => s + b.total, 0);
  const footer = days.map((_, i) => grid.reduce((s, b) => s + b.dayTotals[i]!, 0));
  const activityName = (id: string) => data?.activities.find((a) => a.id === id)?.name;

  const commitCell = (projectId: string, phaseId: string | null, activityId: string, day: string, current: number, text: string): boolean => {
    const next = parseDuration(text);
    if (next === undefined) {
      setCellError(DURATION_HINT);
      return false;
    }
    setCellError(undefined);
    if (next === current || !data) return true;
    const key = cellKey(projectId, phaseId, activityId, day);
    setPending((map) => new Map(map).set(key, next));
    const loaded = data.entries;
    const stoppedIn = (entries: readonly TimeEntry[]) => entries.filter((e) => !e.isRunning && inCell(e, projectId, phaseId, activityId, day));
    void cellSaves.current
      .run(key, async (waited) => {
        try {
          // After another save of this cell the loaded entries are out of date: ask the Service what it holds now.
          const here = stoppedIn(waited ? await listTimeEntries({ from: day, to: day, user_id: userId }) : loaded);
          for (const op of planCellChange(here, next)) {
            if (op.kind === "create")
              await createTimeEntry({ project_id: projectId, task_id: activityId, phase_id: phaseId, work_item_id: null, spent_date: day, hours_seconds: op.seconds, notes: null });
            else if (op.kind === "update") await updateTimeEntry(op.id, { hours_seconds: op.seconds });
            else await deleteTimeEntry(op.id);
          }
        } catch (failure) {
          setCellError(writeErrorText(failure, "Failed to save time"));
        }
        await reloadShownWeek.current().catch(() => {});
      })
      .then((last) => {
        setAddedRows((rows) => rows.filter((r) => !(r.projectId === projectId && r.phaseId === phaseId && r.activityId === activityId)));
        // A later value typed meanwhile keeps the cell pending until its own save ends.
        if (!last) return;
        setPending((map) => {
          const copy = new Map(map);
          copy.delete(key);
          return copy;
        });
      });
    return true;
  };

  const startRowTimer = async (projectId: string, phaseId: string | null, activityId: string) => {
    setActionError(undefined);
    try {
      await startTimer({ project_id: projectId, task_id: activityId, phase_id: phaseId, spent_date: today, notes: null });
      setOpenQuickAdd(undefined);
      await reloadEntries();
    } catch (failure) {
      setActionError(writeErrorText(failure, "Failed to start timer"));
    }
  };

  const stopRunning = async () => {
    setStopping(true);
    setActionError(undefined);
    try {
      await stopTimer();
      setTimerOpen(false);
      await reloadEntries();
      await reloadApprovals();
    } catch (failure) {
      setActionError(writeErrorText(failure, "Failed to stop timer"));
    }
    setStopping(false);
  };

  const submit = async () => {
    if (!weekStart) return;
    setSubmitting(true);
    setActionError(undefined);
    try {
      const record = await submitWeek(weekStart);
      setApprovals((list) => [...list.filter((a) => !(a.userId === record.userId && a.weekStart === record.weekStart)), record]);
    } catch (failure) {
      setActionError(writeErrorText(failure, "Failed to submit week"));
    }
    setSubmitting(false);
  };

  const toggle = (key: string) =>
    setCollapsed((set) => {
      const copy = new Set(set);
      if (copy.has(key)) copy.delete(key);
      else copy.add(key);
      return copy;
    });

  if (!weekStart) {
    return orgFailed ? (
      <Banner variant="danger">Couldn't load your workspace week settings. Refresh the page to try again.</Banner>
    ) : (
      <Skeleton rows={6} />
    );
  }

  const searchPlaceholder = anyPhases ? "Search projects, phases, activities…" : "Search projects and activities…";
  const title = `${headerDay.format(asDate(days[0]!))} – ${headerDay.format(asDate(days[6]!))}`;
  const bannerVariant = summary?.status === "approved" ? "success" : summary?.status === "rejected" ? "danger" : "info";

  return (
    <div className="week-page">
      <PageHeader
        title={title}
        actions={
          <div className="week-page__nav">
            <button type="button" className="button button--ghost" aria-label="Previous week" onClick={() => { setData(undefined); setOffset(offset - 1); }}>
              <ChevronLeft size={18} aria-hidden="true" />
            </button>
            <button type="button" className="button button--secondary" onClick={() => { if (offset !== 0) setData(undefined); setOffset(0); }}>
              This week
            </button>
            <button type="button" className="button button--ghost" aria-label="Next week" onClick={() => { setData(undefined); setOffset(offset + 1); }}>
              <ChevronRight size={18} aria-hidden="true" />
            </button>
          </div>
        }
      />
      <section className="week-hero" aria-label="Week summary">
        <p className="week-hero__eyebrow">This week</p>
        <p className="week-hero__total">
          {decimalHours(weekTotal)}
          <span className="week-hero__unit">h</span>
        </p>
        <p className="week-hero__caption">{decimalHours(weekTotal)} logged this week</p>
      </section>
      {approvalsOn && summary && (
        <Banner variant={bannerVariant}>
          <span className="week-approval">
            <span>
              {WEEK_STATUS_LABELS[summary.status]}
              {summary.status !== "not_submitted" && summary.note ? ` — ${summary.note}` : ""}
              {summary.blockedReason === "running_timer" && (
                <>
                  {" — "}
                  <button type="button" className="week-approval__link" onClick={() => setTimerOpen(true)}>
                    Stop the running timer
                  </button>{" "}
                  before submitting.
                </>
              )}
            </span>
            {(summary.status === "not_submitted" || summary.status === "rejected") && (
              <button type="button" className="button button--primary" disabled={!summary.canSubmit || submitting} onClick={() => void submit()}>
                {submitting ? "Submitting…" : summary.status === "rejected" ? "Re-submit week" : "Submit week"}
              </button>
            )}
          </span>
        </Banner>
      )}
      {loadError && <Banner variant="danger">{loadError}</Banner>}
      {cellError && (
        <Banner variant="danger" onDismiss={() => setCellError(undefined)}>
          {cellError}
        </Banner>
      )}
      {actionError && (
        <Banner variant="danger" onDismiss={() => setActionError(undefined)}>
          {actionError}
        </Banner>
      )}
      <div className="week-page__toolbar" role="radiogroup" aria-label="Activity view">
        {VIEW_CHOICES.map((choice) => (
          <label key={choice.value} className={`week-view-choice${view === choice.value ? " week-view-choice--active" : ""}`} title={choice.title}>
            <input
              type="radio"
              name="week-activity-view"
              value={choice.value}
              checked={view === choice.value}
              onChange={() => {
                setView(choice.value);
                setOpenQuickAdd(undefined);
              }}
            />
            {choice.label}
          </label>
        ))}
      </div>
      <div className="week-search">
        <input
          type="search"
          className="field__control week-search__input"
          placeholder={searchPlaceholder}
          aria-label={searchPlaceholder}
          value={search}
          onChange={(e) => {
            setSearch(e.target.value);
            setFocus(undefined);
          }}
        />
        {filtering && (
          <button type="button" className="button button--ghost" onClick={clearSearch}>
            Clear
          </button>
        )}
      </div>
      {focus && (
        <p className="week-search__focus">
          Showing: {focusDescription(grid, focus)}{" "}
          <button type="button" className="button button--ghost" onClick={() => setFocus(undefined)}>
            Back to search results
          </button>
        </p>
      )}
      {chips.length > 0 && <QuickAddStrip chips={chips} onSelect={fireChip} />}
      {!data ? (
        loadError ? null : <Skeleton rows={6} />
      ) : searched.blocks.length === 0 && filtering ? (
        <EmptyState
          title={anyPhases ? "No matching projects, phases, or activities." : "No matching projects or activities."}
          action={
            <button type="button" className="button button--secondary" onClick={clearSearch}>
              Clear search
            </button>
          }
        />
      ) : grid.length === 0 ? (
        view === "active" ? (
          <EmptyState title="No active activities" description="Activities used in the last 14 days—or with time in this week—will show up here." />
        ) : view === "all_assigned" ? (
          <EmptyState title="No assigned projects" description="Activities on your assigned active projects will show up here." />
        ) : (
          <EmptyState title="No activities" description="No available project activities were found." />
        )
      ) : (
        <div className="week-grid__scroller">
          <table className="week-grid">
            <thead>
              <tr>
                <th scope="col">{anyPhases ? "Project / Phase / Activity" : "Project / Activity"}</th>
                {days.map((day) => (
                  <th key={day} scope="col" className={day === today ? "week-grid__today" : undefined} aria-current={day === today ? "date" : undefined}>
                    {day === today ? "Today · " : ""}
                    {headerDay.format(asDate(day))}
                  </th>
                ))}
                <th scope="col">Total</th>
              </tr>
            </thead>
            <tbody>
              {searched.blocks.map((block) => {
                const projectCollapsed = !filtering && collapsed.has(block.project.id);
                const projectPhases = data.phases.filter((p) => p.projectId === block.project.id).sort((a, b) => (a.sortOrder ?? 0) - (b.sortOrder ?? 0));
                return (
                  <Fragment key={block.project.id}>
                    <tr className="week-grid__project">
                      <th scope="row">
                        <button
                          type="button"
                          className="button button--ghost week-grid__toggle"
                          aria-label={`${projectCollapsed ? "Expand" : "Collapse"} project ${block.project.name}`}
                          aria-expanded={!projectCollapsed}
                          disabled={filtering}
                          onClick={() => toggle(block.project.id)}
                        >
                          {projectCollapsed ? <ChevronDown size={14} aria-hidden="true" /> : <ChevronUp size={14} aria-hidden="true" />}
                        </button>
                        <span className={`week-grid__dot ${projectColourClass(block.project.id)}`} aria-hidden="true" />
                        {block.project.name}
                        {block.entryOnly && (
                          <span className="week-grid__note"> {block.project.isActive === false ? "(archived)" : "(not assigned to you)"}</span>
                        )}
                      </th>
                      {block.dayTotals.map((s, i) => (
                        <td key={days[i]} className={days[i] === today ? "week-grid__today" : undefined}>
                          {dash(s)}
                        </td>
                      ))}
                      <td>{dash(block.total)}</td>
                    </tr>
                    {!projectCollapsed &&
                      block.groups.map((group) => {
                        const groupCollapsed = !filtering && collapsed.has(group.key);
                        return (
                          <Fragment key={group.key}>
                            {block.showPhases && (
                              <tr className="week-grid__phase">
                                <th scope="row">
                                  <button
                                    type="button"
                                    className="button button--ghost week-grid__toggle"
                                    aria-label={`${groupCollapsed ? "Expand" : "Collapse"} phase ${group.name}`}
                                    aria-expanded={!groupCollapsed}
                                    disabled={filtering}
                                    onClick={() => toggle(group.key)}
                                  >
                                    {groupCollapsed ? <ChevronDown size={14} aria-hidden="true" /> : <ChevronUp size={14} aria-hidden="true" />}
                                  </button>
                                  {group.name}
                                  {searched.matchedGroups.has(group.key) && (
                                    <button type="button" className="week-search__offer" onClick={() => setFocus({ projectId: block.project.id })}>
                                      All phases →
                                    </button>
                                  )}
                                </th>
                                {group.dayTotals.map((s, i) => (
                                  <td key={days[i]} className={days[i] === today ? "week-grid__today" : undefined}>
                                    {dash(s)}
                                  </td>
                                ))}
                                <td>{dash(group.total)}</td>
                              </tr>
                            )}
                            {!groupCollapsed &&
                              group.rows.map((row) => {
                                const label =
                                  features.enabled("smartsheet.sheet_tracking") && row.workItemName ? entryLabelWithWorkItem(row.workItemName, row.name) : row.name;
                                return (
                                  <tr key={row.key} className="week-grid__activity">
                                    <th scope="row">
                                      {label}
                                      {searched.matchedRows.has(row.key) && (
                                        <span className="week-search__offers">
                                          {block.showPhases && (
                                            <button type="button" className="week-search__offer" onClick={() => setFocus({ projectId: block.project.id, groupKey: group.key })}>
                                              All activities in phase →
                                            </button>
                                          )}
                                          <button type="button" className="week-search__offer" onClick={() => setFocus({ projectId: block.project.id })}>
                                            {block.showPhases ? "All phases →" : "All activities →"}
                                          </button>
                                        </span>
                                      )}
                                    </th>
                                    {days.map((day, i) => (
                                      <td key={day} className={day === today ? "week-grid__today" : undefined}>
                                        <WeekAddTimeInput
                                          seconds={row.cells[i]!}
                                          label={`Enter time for ${label} on ${fullDay.format(asDate(day))}`}
                                          pending={pending.has(`${row.key}::${day}`)}
                                          isToday={day === today}
                                          onCommit={(text) => commitCell(block.project.id, group.phaseId, row.activityId, day, row.cells[i]!, text)}
                                        />
                                      </td>
                                    ))}
                                    <td>{dash(row.total)}</td>
                                  </tr>
                                );
                              })}
                          </Fragment>
                        );
                      })}
                    {!projectCollapsed && !block.entryOnly && !filtering && (
                      <tr className="week-grid__add">
                        <td colSpan={9}>
                          {openQuickAdd === block.project.id ? (
                            <QuickAddRow
                              projectName={block.project.name}
                              phases={projectPhases}
                              showPhases={block.showPhases}
                              activities={data.activities}
                              assignments={data.assignments.filter((a) => a.projectId === block.project.id)}
                              existing={(phaseId) => new Set(block.groups.find((g) => (g.phaseId ?? "") === phaseId)?.rows.map((r) => r.activityId) ?? [])}
                              timerRunning={!!running}
                              onAdd={(phaseId, activityId) => {
                                setAddedRows((rows) => [...rows, { projectId: block.project.id, phaseId, activityId }]);
                                setOpenQuickAdd(undefined);
                              }}
                              onStartTimer={(phaseId, activityId) => void startRowTimer(block.project.id, phaseId, activityId)}
                              onCancel={() => setOpenQuickAdd(undefined)}
                            />
                          ) : (
                            <button type="button" className="button button--ghost" onClick={() => setOpenQuickAdd(block.project.id)}>
                              + Add activity row
                            </button>
                          )}
                        </td>
                      </tr>
                    )}
                  </Fragment>
                );
              })}
            </tbody>
            <tfoot>
              <tr>
                <th scope="row">Total</th>
                {footer.map((s, i) => (
                  <td key={days[i]} className={days[i] === today ? "week-grid__today" : undefined}>
                    {dash(s)}
                  </td>
                ))}
                <td>{dash(weekTotal)}</td>
              </tr>
            </tfoot>
          </table>
        </div>
      )}
      {timerOpen && running && (
        <RunningTimerModal
          entry={running}
          projectName={data?.knownProjects.find((p) => p.id === running.projectId)?.name}
          phaseName={data?.phases.find((p) => p.id === running.phaseId)?.name}
          activityLabel={activityName(running.taskId)}
          stopping={stopping}
          onStop={() => void stopRunning()}
          onSaved={() => void reloadEntries()}
          onClose={() => setTimerOpen(false)}
        />
      )}
    </div>
  );
}

// What the companion view shows, loaded from the Service: the review range's
// entries plus today's (the running timer may lie outside the range), the
// favourites, the week approvals that lock rows, and the pickers' catalogue.
// Entries, approvals and favourites refresh every ten seconds, when another
// window reports a change to time entries and when the connection comes back;
// the catalogue when the person, the features or the range change, and again
// on those occasions while it has not loaded (a companion that starts at login
// may come up before the network does). "Today" follows the clock, so a view
// left open overnight moves on to the new day.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { weekStartOf } from "../../../lib/format/dates";
import { useLocalToday } from "../../../lib/hooks/useLocalToday";
import { useOrgFeatures } from "../../../lib/org/OrgFeatureProvider";
import { listApprovals } from "../../../lib/time/approvalsApi";
import { getMyWorkReportItems, listFavourites, listTimeEntries, listWorkItems } from "../../../lib/time/api";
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
import { lockReasonOf, resolveUnknownProjects, runningEntry, type LockReason } from "../../../lib/time/entryRules";
import type { Favourite, MyWorkReport, TimeEntry, WorkItem } from "../../../lib/time/model";
import { NO_MY_WORK_REPORT } from "../../../lib/time/myWork";
import { onTimeEntriesChanged } from "../../../lib/timeEntriesSignal";
import type { EntryNames } from "./ReviewCard";
import { mergeById, reviewSpan, spanContains, type ReviewRange } from "./review";

const REFRESH_MS = 10_000;

export interface Catalogue {
  /** Active projects the person may pick. */
  projects: ProjectRecord[];
  /** Active projects plus those only referenced by entries, for labels. */
  labelProjects: ProjectRecord[];
  activities: ActivityRecord[];
  phases: PhaseRecord[];
  assignments: TaskAssignmentRecord[];
  /** Work items of the active projects only. */
  workItems: WorkItem[];
  myWork: MyWorkReport;
}

export interface CompanionData {
  loaded: boolean;
  loadError: string | null;
  dismissLoadError: () => void;
  entries: TimeEntry[];
  running: TimeEntry | undefined;
  favourites: Favourite[];
  catalogue: Catalogue | null;
  range: ReviewRange;
  setRange: (range: ReviewRange) => void;
  anchor: string;
  setAnchor: (anchor: string) => void;
  /** The range's stopped entries, in the order received. */
  reviewEntries: TimeEntry[];
  names: (entry: Pick<TimeEntry, "projectId" | "phaseId" | "taskId">) => EntryNames;
  lockOf: (entry: TimeEntry) => LockReason | undefined;
  reload: () => Promise<void>;
}

export function useCompanionData(userId: string | undefined): CompanionData {
  const features = useOrgFeatures();
  const approvalsOn = features.enabled("approvals");
  const workItemsOn = features.enabled("smartsheet.sheet_tracking");
  const myWorkOn = features.enabled("my_work_items");
  const [entries, setEntries] = useState<TimeEntry[]>([]);
  const [favourites, setFavourites] = useState<Favourite[]>([]);
  const [catalogue, setCatalogue] = useState<Catalogue | null>(null);
  const [approvalByWeek, setApprovalByWeek] = useState<Record<string, string>>({});
  const [loaded, setLoaded] = useState(false);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [range, setRange] = useState<ReviewRange>("day");
  const today = useLocalToday();
  const [anchor, setAnchor] = useState(today);
  const [shownToday, setShownToday] = useState(today);
  const generation = useRef(0);

  // Someone looking at the current day or week at midnight goes on looking
  // at the current one; a past day or week chosen on purpose stays put.
  if (today !== shownToday) {
    setShownToday(today);
    if (spanContains(reviewSpan(range, anchor), shownToday)) setAnchor(today);
  }

  const reload = useCallback(async () => {
    if (!userId) return;
    const request = ++generation.current;
    const span = reviewSpan(range, anchor);
    const [rangeEntries, todayEntries, favouriteList, approvals] = await Promise.all([
      listTimeEntries({ from: span.from, to: span.to, user_id: userId }),
      spanContains(span, today) ? Promise.resolve([]) : listTimeEntries({ from: today, to: today, user_id: userId }),
      listFavourites(),
      // Approvals only lock rows; without them the rows simply stay editable.
      approvalsOn ? listApprovals({ user_id: userId, from: span.from, to: span.to }).catch(() => []) : Promise.resolve([]),
    ]);
    // A newer request or a departed view owns the screen now.
    if (request !== generation.current) return;
    setApprovalByWeek(Object.fromEntries(approvals.map((a) => [a.weekStart, a.status])));
    setEntries(mergeById(rangeEntries, todayEntries));
    setFavourites(favouriteList);
  }, [userId, range, anchor, today, approvalsOn]);

  useEffect(() => {
    if (!userId) return;
    let current = true;
    let catalogueLoaded = false;
    const loadCatalogue = () =>
      Promise.all([
        listMyProjects(),
        listActivities(),
        listPhases(),
        listTaskAssignments(),
        // The optional sources fail quietly to nothing.
        workItemsOn ? listWorkItems().catch(() => []) : Promise.resolve([]),
        myWorkOn ? getMyWorkReportItems().catch(() => NO_MY_WORK_REPORT) : Promise.resolve(NO_MY_WORK_REPORT),
      ]).then(([projects, activities, phases, assignments, workItems, myWork]) => {
        if (!current) return;
        const active = new Set(projects.map((p) => p.id));
        catalogueLoaded = true;
        setCatalogue({
          projects,
          labelProjects: projects,
          activities,
          phases,
          assignments,
          workItems: workItems.filter((w) => active.has(w.projectId)),
          myWork,
        });
      });
    const failed = (e: unknown) => current && setLoadError(e instanceof Error && e.message ? e.message : "Failed to load");

    Promise.all([reload(), loadCatalogue()])
      .catch(failed)
      .finally(() => current && setLoaded(true));

    // What failed to load is asked for again; once everything has arrived
    // the error it left on screen goes.
    const refresh = (quiet: boolean) => {
      Promise.all([reload(), catalogueLoaded ? undefined : loadCatalogue()])
        .then(() => current && setLoadError(null))
        .catch((e: unknown) => {
          // A failure of the regular refresh is not news: the next tick tries again.
          if (!quiet) failed(e);
        });
    };
    const interval = window.setInterval(() => refresh(true), REFRESH_MS);
    const onOnline = () => refresh(false);
    window.addEventListener("online", onOnline);
    const stopListening = onTimeEntriesChanged(() => refresh(true));
    return () => {
      current = false;
      generation.current += 1;
      window.clearInterval(interval);
      window.removeEventListener("online", onOnline);
      stopListening();
    };
  }, [userId, reload, workItemsOn, myWorkOn]);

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

  const names = useCallback(
    (entry: Pick<TimeEntry, "projectId" | "phaseId" | "taskId">): EntryNames => ({
      projectName: catalogue?.labelProjects.find((p) => p.id === entry.projectId)?.name,
      phaseName: catalogue?.phases.find((p) => p.id === entry.phaseId)?.name,
      activityName: catalogue?.activities.find((a) => a.id === entry.taskId)?.name,
    }),
    [catalogue],
  );
  const lockOf = useCallback((entry: TimeEntry) => lockReasonOf(entry, approvalByWeek[weekStartOf(entry.spentDate, 1)]), [approvalByWeek]);
  const reviewEntries = useMemo(() => {
    const span = reviewSpan(range, anchor);
    return entries.filter((e) => !e.isRunning && spanContains(span, e.spentDate));
  }, [entries, range, anchor]);

  return {
    loaded,
    loadError,
    dismissLoadError: () => setLoadError(null),
    entries,
    running: runningEntry(entries),
    favourites,
    catalogue,
    range,
    setRange,
    anchor,
    setAnchor,
    reviewEntries,
    names,
    lockOf,
    reload,
  };
}

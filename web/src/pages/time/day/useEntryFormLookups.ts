import { useCallback, useEffect, useRef, useState } from "react";
import { getMyWorkReportItems, listWorkItems } from "../../../lib/time/api";
import { getBudgetStatus, type BudgetStatus } from "../../../lib/time/budgetApi";
import type { MyWorkReport, WorkItem } from "../../../lib/time/model";
import { NO_MY_WORK_REPORT } from "../../../lib/time/myWork";

export interface EntryFormLookupOptions {
  /** Read work items of each chosen project (sheet tracking is on). */
  workItems: boolean;
  /** Read the chosen project's budget status (budget warnings are on). */
  budgets: boolean;
  /** Keep budget answers per project and month instead of asking on every choice. */
  cacheBudgetsByMonth: boolean;
  /** Read the person's assigned-work report for the "My work" picker (my work items are on). */
  myWork: boolean;
}

export interface EntryFormLookups {
  workItemsByProject: Readonly<Record<string, readonly WorkItem[]>>;
  budgetStatus: BudgetStatus | undefined;
  /** Not configured until read, and whenever the feature is off or the read failed. */
  myWork: MyWorkReport;
  /** Tell the lookups which project and date the form now shows. */
  onSelectionChange: (projectId: string, date: string) => void;
}

/**
 * What the add-entry form reads: the assigned-work report once, then as the
 * person chooses, work items once per project and the budget status of the
 * newest choice only. All are optional: failures read as none.
 */
export function useEntryFormLookups(options: EntryFormLookupOptions): EntryFormLookups {
  const { workItems, budgets, cacheBudgetsByMonth, myWork: myWorkOn } = options;
  const [workItemsByProject, setWorkItemsByProject] = useState<Record<string, readonly WorkItem[]>>({});
  const [budgetStatus, setBudgetStatus] = useState<BudgetStatus | undefined>();
  const [myWork, setMyWork] = useState<MyWorkReport>(NO_MY_WORK_REPORT);
  const askedItems = useRef(new Set<string>());
  const budgetCache = useRef(new Map<string, BudgetStatus>());
  const latest = useRef(0);
  const live = useRef(true);

  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  useEffect(() => {
    if (!myWorkOn) return;
    let current = true;
    void getMyWorkReportItems()
      .catch(() => NO_MY_WORK_REPORT)
      .then((report) => {
        if (current) setMyWork(report);
      });
    return () => {
      current = false;
    };
  }, [myWorkOn]);

  const onSelectionChange = useCallback(
    (projectId: string, date: string) => {
      const request = ++latest.current;
      setBudgetStatus(undefined);
      if (!projectId) return;
      if (workItems && !askedItems.current.has(projectId)) {
        askedItems.current.add(projectId);
        listWorkItems(projectId)
          .catch(() => [] as WorkItem[])
          .then((items) => {
            if (live.current) setWorkItemsByProject((current) => ({ ...current, [projectId]: items }));
          });
      }
      if (!budgets || !date) return;
      const key = `${projectId}|${date.slice(0, 7)}`;
      const cached = cacheBudgetsByMonth ? budgetCache.current.get(key) : undefined;
      if (cached) {
        setBudgetStatus(cached);
        return;
      }
      getBudgetStatus(projectId, date).then(
        (status) => {
          if (cacheBudgetsByMonth) budgetCache.current.set(key, status);
          if (live.current && request === latest.current) setBudgetStatus(status);
        },
        () => {},
      );
    },
    [workItems, budgets, cacheBudgetsByMonth],
  );

  // A report read before the feature was switched off no longer counts.
  return { workItemsByProject, budgetStatus, myWork: myWorkOn ? myWork : NO_MY_WORK_REPORT, onSelectionChange };
}

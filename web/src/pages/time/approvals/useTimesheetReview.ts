// The data of the week open in the review dialog. Opening another week while
// one is loading must not let the first answer fill the second dialog: a
// decision would then be taken over the wrong person's entries.
import { useCallback, useEffect, useRef, useState } from "react";
import { addDaysIso } from "../../../lib/format/dates";
import { listDailyTargets, listTimeEntries } from "../../../lib/time/api";
import type { Approval } from "../../../lib/time/approvalsApi";
import { listAllActivities, listAllProjects, listPhases } from "../../../lib/time/catalogueApi";
import type { ReviewData } from "./TimesheetReviewModal";

const emptyOnFailure = <T>(call: Promise<T[]>) => call.catch(() => [] as T[]);

/** The week's entries must load; names and targets are optional and fail to nothing. */
async function loadReviewData(approval: Approval): Promise<ReviewData> {
  const [entries, projects, activities, phases, targets] = await Promise.all([
    listTimeEntries({ user_id: approval.userId, from: approval.weekStart, to: addDaysIso(approval.weekStart, 6) }),
    emptyOnFailure(listAllProjects()),
    emptyOnFailure(listAllActivities()),
    emptyOnFailure(listPhases()),
    emptyOnFailure(listDailyTargets(approval.userId)),
  ]);
  return { entries, projects, activities, phases, targets };
}

export interface TimesheetReview {
  data?: ReviewData;
  loading: boolean;
  error?: string;
}

/** `reviewOf(approval)` gives what is loaded for that approval only; `load` starts over for another. */
export function useTimesheetReview() {
  const [state, setState] = useState<TimesheetReview & { approvalId?: string }>({ loading: false });
  const latest = useRef(0);

  const load = useCallback((approval: Approval) => {
    const request = ++latest.current;
    const current = () => request === latest.current;
    setState({ approvalId: approval.id, loading: true });
    loadReviewData(approval).then(
      (data) => current() && setState({ approvalId: approval.id, data, loading: false }),
      (failure: unknown) =>
        current() &&
        setState({ approvalId: approval.id, loading: false, error: failure instanceof Error && failure.message ? failure.message : "Failed to load timesheet" }),
    );
  }, []);

  const forget = useCallback(() => {
    latest.current += 1;
    setState({ loading: false });
  }, []);

  // Answers arriving after the page has gone are dropped too.
  useEffect(
    () => () => {
      latest.current += 1;
    },
    [],
  );

  const reviewOf = (approval: Approval): TimesheetReview =>
    state.approvalId === approval.id ? { data: state.data, loading: state.loading, error: state.error } : { loading: true };

  return { reviewOf, load, forget };
}

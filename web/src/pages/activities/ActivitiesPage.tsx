import { useCallback, useEffect, useId, useRef, useState } from "react";
import { Banner } from "../../components/Banner";
import { ConfirmDialog } from "../../components/ConfirmDialog";
import { EmptyState } from "../../components/EmptyState";
import { PageBody, PageHeader } from "../../components/PageChrome";
import { Skeleton } from "../../components/Skeleton";
import { failureText } from "../../lib/admin/failureText";
import { canManageActivities } from "../../lib/activities/activityForms";
import { archiveTask, listEntryTypes, listTasks, unarchiveTask } from "../../lib/activities/api";
import { LIST_STATUSES, type Activity, type EntryType, type ListStatus } from "../../lib/activities/model";
import { oneOf, usePersistedFilter } from "../../lib/hooks/usePersistedFilter";
import { useOrgSettings } from "../../lib/org/useOrgSettings";
import { useSession } from "../../lib/session/useSession";
import { ActivityTable } from "./ActivityTable";
import { EntryTypesCard } from "./EntryTypesCard";
import { NewActivityForm } from "./NewActivityForm";
import { usePhaseOptions } from "./usePhaseOptions";
import "../../components/admin/admin.css";
import "./activities.css";

const STATUS_LABELS: Record<ListStatus, string> = { active: "Active", archived: "Archived", all: "All statuses" };

/** Every activity for the similar-name suggestions: the shown list when it already holds them all. */
function useAllActivities(wanted: boolean, status: ListStatus, shown: Activity[] | undefined): Activity[] {
  const [all, setAll] = useState<Activity[] | undefined>();
  useEffect(() => {
    if (!wanted || status === "all") return;
    let live = true;
    listTasks("all").then(
      (list) => live && setAll(list),
      // Without the full list the form still suggests from what is shown.
      () => undefined,
    );
    return () => {
      live = false;
      setAll(undefined);
    };
  }, [wanted, status]);
  return (status === "all" ? shown : all ?? shown) ?? [];
}

export default function ActivitiesPage() {
  const session = useSession();
  const canManage = canManageActivities(session?.org.role);
  const { settings } = useOrgSettings();
  const currency = settings?.defaultCurrency || undefined;
  const [status, setStatus] = usePersistedFilter<ListStatus>("activities.status", "active", oneOf(LIST_STATUSES));
  const [activities, setActivities] = useState<Activity[] | undefined>();
  const [entryTypes, setEntryTypes] = useState<EntryType[]>([]);
  const [loadError, setLoadError] = useState<string | undefined>();
  const [actionError, setActionError] = useState<string | undefined>();
  const [generation, setGeneration] = useState(0);
  const [creating, setCreating] = useState(false);
  const [showTypes, setShowTypes] = useState(false);
  const [archiving, setArchiving] = useState<Activity | undefined>();
  const [archiveBusy, setArchiveBusy] = useState(false);
  const [unarchiving, setUnarchiving] = useState<string | undefined>();
  const phases = usePhaseOptions();
  const existing = useAllActivities(creating, status, activities);
  const newButton = useRef<HTMLButtonElement>(null);
  const ids = { status: useId(), typesCard: useId() };

  const reload = useCallback(() => setGeneration((g) => g + 1), []);

  useEffect(() => {
    let live = true;
    Promise.all([listTasks(status), listEntryTypes("all")]).then(
      ([tasks, types]) => {
        if (!live) return;
        setActivities(tasks);
        setEntryTypes(types);
        setLoadError(undefined);
      },
      (failure: unknown) => live && setLoadError(failureText(failure, "Failed to load activities")),
    );
    return () => {
      live = false;
    };
  }, [status, generation]);

  const changeStatus = (next: ListStatus) => {
    setActivities(undefined);
    setStatus(next);
  };

  const closeForm = () => {
    setCreating(false);
    newButton.current?.focus();
  };

  const onSaved = useCallback((id: string, fields: Partial<Activity>) => {
    setActivities((list) => list?.map((a) => (a.id === id ? { ...a, ...fields } : a)));
  }, []);

  const confirmArchive = async () => {
    if (!archiving) return;
    setArchiveBusy(true);
    try {
      await archiveTask(archiving.id);
      setArchiving(undefined);
      reload();
    } catch (failure) {
      setArchiving(undefined);
      setActionError(failureText(failure, "Failed to archive activity"));
    } finally {
      setArchiveBusy(false);
    }
  };

  const unarchive = async (activity: Activity) => {
    setUnarchiving(activity.id);
    setActionError(undefined);
    try {
      await unarchiveTask(activity.id);
      reload();
    } catch (failure) {
      setActionError(failureText(failure, "Failed to unarchive activity"));
    } finally {
      setUnarchiving(undefined);
    }
  };

  const toggleForm = () => (creating ? closeForm() : setCreating(true));

  return (
    <>
      <PageHeader
        eyebrow="Settings / Time structure"
        title="Activities"
        subtitle="Define how recorded time is classified and organised."
        actions={
          <div className="activities-actions">
            <button type="button" className="button button--secondary" aria-expanded={showTypes} aria-controls={ids.typesCard} onClick={() => setShowTypes((s) => !s)}>
              {showTypes ? "Hide entry types" : "Manage entry types"}
            </button>
            <label className="visually-hidden" htmlFor={ids.status}>
              Status
            </label>
            <select id={ids.status} className="field__control" value={status} onChange={(e) => changeStatus(e.target.value as ListStatus)}>
              {LIST_STATUSES.map((s) => (
                <option key={s} value={s}>
                  {STATUS_LABELS[s]}
                </option>
              ))}
            </select>
            {canManage && (
              <button ref={newButton} type="button" className="button button--primary" aria-expanded={creating} onClick={toggleForm}>
                {creating ? "Cancel" : "+ New activity"}
              </button>
            )}
          </div>
        }
      />
      <PageBody>
        <div className="admin-form">
          {showTypes && <EntryTypesCard id={ids.typesCard} entryTypes={entryTypes} canManage={canManage} onChanged={reload} />}
          {creating && canManage && (
            <NewActivityForm
              entryTypes={entryTypes}
              phases={phases}
              existing={existing}
              currency={currency}
              onCancel={closeForm}
              onCreated={() => {
                closeForm();
                reload();
              }}
            />
          )}
          {loadError && <Banner variant="danger">{loadError}</Banner>}
          {actionError && (
            <Banner variant="danger" onDismiss={() => setActionError(undefined)}>
              {actionError}
            </Banner>
          )}
          {!activities && !loadError && <Skeleton rows={4} />}
          {activities && activities.length === 0 && (
            status === "archived" ? (
              <EmptyState title="No archived activities" />
            ) : (
              <EmptyState
                title="No activities yet"
                description="Create an activity to start tracking billable and non-billable time."
                action={
                  canManage &&
                  !creating && (
                    <button type="button" className="button button--primary" onClick={() => setCreating(true)}>
                      + New activity
                    </button>
                  )
                }
              />
            )
          )}
          {activities && activities.length > 0 && (
            <ActivityTable
              activities={activities}
              entryTypes={entryTypes}
              phases={phases}
              currency={currency}
              canManage={canManage}
              unarchiving={unarchiving}
              onSaved={onSaved}
              onFailure={setActionError}
              onArchive={setArchiving}
              onUnarchive={(a) => void unarchive(a)}
            />
          )}
        </div>
      </PageBody>
      {archiving && (
        <ConfirmDialog
          title={`Archive “${archiving.name}”?`}
          body="The activity will no longer be available for new entries or allocations. Existing time history is retained."
          confirmLabel="Archive activity"
          busy={archiveBusy}
          onConfirm={() => void confirmArchive()}
          onCancel={() => setArchiving(undefined)}
        />
      )}
    </>
  );
}

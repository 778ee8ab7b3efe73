import { useId, useState } from "react";
import { Banner } from "../../../components/Banner";
import { ConfirmDialog } from "../../../components/ConfirmDialog";
import { DailyTargetsFields } from "../../../components/time/DailyTargetsFields";
import { useLocalToday } from "../../../lib/hooks/useLocalToday";
import { DERIVED_SCHEDULE_DATE, type DailyTargetSchedule } from "../../../lib/time/model";
import { deleteSchedulePrompt } from "../../../lib/time/targets";
import { DailyTargetsRowsTable } from "./DailyTargetsRowsTable";
import { scheduleDateLabel } from "./scheduleLabels";
import type { DailyTargetSchedules } from "./useDailyTargetSchedules";

/** A person's daily-target schedules and the form for a new or changed one. */
export function DailyTargetsTimeline({ schedules }: { schedules: DailyTargetSchedules }) {
  const headingId = useId();
  const today = useLocalToday();
  const [deleting, setDeleting] = useState<DailyTargetSchedule | undefined>();
  const [deleteBusy, setDeleteBusy] = useState(false);
  const [deleteError, setDeleteError] = useState<string | undefined>();
  const { rows, loadError, editing, pending, saving, formError } = schedules;
  const saveLabel = editing ? "Save changes" : "Add schedule";
  const legend = editing
    ? editing.effectiveFrom === DERIVED_SCHEDULE_DATE
      ? "Editing the weekly-capacity row"
      : `Editing schedule effective ${scheduleDateLabel(editing.effectiveFrom)}`
    : "Add schedule";

  const confirmDelete = async () => {
    if (!deleting) return;
    setDeleteBusy(true);
    const problem = await schedules.remove(deleting);
    setDeleteBusy(false);
    setDeleteError(problem);
    setDeleting(undefined);
  };

  const prompt = deleting && deleteSchedulePrompt(deleting.effectiveFrom, deleting.effectiveFrom === DERIVED_SCHEDULE_DATE, today);

  return (
    <section className="admin-form" aria-labelledby={headingId}>
      <h3 id={headingId} className="admin-card__subtitle">
        Daily targets (drives the pet &amp; progress)
      </h3>
      {loadError && <Banner variant="danger">{loadError}</Banner>}
      {deleteError && (
        <Banner variant="danger" onDismiss={() => setDeleteError(undefined)}>
          {deleteError}
        </Banner>
      )}
      {!rows && !loadError && <p className="admin-card__text">Loading…</p>}
      {rows && rows.length === 0 && <p className="admin-card__text">No daily targets scheduled yet.</p>}
      {rows && rows.length > 0 && (
        <DailyTargetsRowsTable rows={rows} disabled={saving} onEdit={schedules.startEditing} onDelete={(row) => setDeleting(row)} />
      )}
      <fieldset disabled={saving}>
        <legend>{legend}</legend>
        <div className="admin-form">
          <DailyTargetsFields form={schedules.form} onChange={schedules.setForm} effectiveFrom={schedules.effectiveFrom} onEffectiveFromChange={schedules.setEffectiveFrom} />
          {formError && <Banner variant="danger">{formError}</Banner>}
          {pending && (
            <p className="field__hint" role="status">
              Unsaved schedule — saved with Save, or click "{saveLabel}" below.
            </p>
          )}
          <div className="admin-card__actions">
            <button type="button" className="button button--secondary" onClick={() => void schedules.save()}>
              {saving ? "Saving…" : saveLabel}
            </button>
            {pending && (
              <button type="button" className="button button--ghost" onClick={schedules.cancelEditing}>
                {editing ? "Cancel editing" : "Clear"}
              </button>
            )}
          </div>
        </div>
      </fieldset>
      {deleting && prompt && (
        <ConfirmDialog
          title={prompt.title}
          body={prompt.body}
          confirmLabel="Delete schedule"
          busy={deleteBusy}
          onConfirm={() => void confirmDelete()}
          onCancel={() => setDeleting(undefined)}
        />
      )}
    </section>
  );
}

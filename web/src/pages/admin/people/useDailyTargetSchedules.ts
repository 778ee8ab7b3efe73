// A person's daily-target schedules and the form that adds or edits one.
// The member dialog saves pending input through `savePending` before its own
// save, so what is typed here is never silently dropped.
import { useCallback, useEffect, useState } from "react";
import { addDailyTarget, changeDailyTarget, deleteDailyTarget, listDailyTargets } from "../../../lib/time/api";
import type { DailyTargetSchedule } from "../../../lib/time/model";
import { emptyTargetForm, formHasInput, sortSchedules, targetFormFrom, targetPayload, type TargetForm } from "../../../lib/time/targets";
import { failureText } from "../../../lib/admin/failureText";

export interface DailyTargetSchedules {
  rows: DailyTargetSchedule[] | undefined;
  loadError: string | undefined;
  form: TargetForm;
  setForm: (form: TargetForm) => void;
  effectiveFrom: string;
  setEffectiveFrom: (date: string) => void;
  editing: DailyTargetSchedule | undefined;
  startEditing: (row: DailyTargetSchedule) => void;
  cancelEditing: () => void;
  pending: boolean;
  saving: boolean;
  formError: string | undefined;
  /** Saves the form; the reason it failed, or undefined. */
  save: () => Promise<string | undefined>;
  /** Saves the form only when it holds input. */
  savePending: () => Promise<string | undefined>;
  remove: (row: DailyTargetSchedule) => Promise<string | undefined>;
}

export function useDailyTargetSchedules(memberId: string, active: boolean): DailyTargetSchedules {
  const [rows, setRows] = useState<DailyTargetSchedule[] | undefined>();
  const [loadError, setLoadError] = useState<string | undefined>();
  const [form, setForm] = useState<TargetForm>(emptyTargetForm);
  const [effectiveFrom, setEffectiveFrom] = useState("");
  const [editing, setEditing] = useState<DailyTargetSchedule | undefined>();
  const [saving, setSaving] = useState(false);
  const [formError, setFormError] = useState<string | undefined>();
  const [generation, setGeneration] = useState(0);

  useEffect(() => {
    if (!active) return;
    let live = true;
    listDailyTargets(memberId).then(
      (list) => {
        if (!live) return;
        setRows(sortSchedules(list));
        setLoadError(undefined);
      },
      (failure: unknown) => live && setLoadError(failureText(failure, "Failed to load daily-target history")),
    );
    return () => {
      live = false;
    };
  }, [memberId, active, generation]);

  const clearForm = useCallback(() => {
    setForm(emptyTargetForm());
    setEffectiveFrom("");
    setEditing(undefined);
    setFormError(undefined);
  }, []);

  const startEditing = useCallback((row: DailyTargetSchedule) => {
    setEditing(row);
    setEffectiveFrom(row.effectiveFrom);
    setForm(targetFormFrom(row));
    setFormError(undefined);
  }, []);

  const pending = editing !== undefined || effectiveFrom !== "" || formHasInput(form);

  const save = useCallback(async (): Promise<string | undefined> => {
    const checked = targetPayload(form, effectiveFrom);
    if ("error" in checked) {
      setFormError(checked.error);
      return checked.error;
    }
    setSaving(true);
    setFormError(undefined);
    try {
      if (editing?.id) await changeDailyTarget(memberId, editing.id, checked.payload);
      else await addDailyTarget(memberId, checked.payload);
      clearForm();
      setGeneration((g) => g + 1);
      return undefined;
    } catch (failure) {
      const text = failureText(failure, "Failed to save daily targets");
      setFormError(text);
      return text;
    } finally {
      setSaving(false);
    }
  }, [form, effectiveFrom, editing, memberId, clearForm]);

  const savePending = useCallback(async () => (pending ? save() : undefined), [pending, save]);

  const remove = useCallback(
    async (row: DailyTargetSchedule): Promise<string | undefined> => {
      if (!row.id) return undefined;
      try {
        await deleteDailyTarget(memberId, row.id);
        if (editing?.id === row.id) clearForm();
        setGeneration((g) => g + 1);
        return undefined;
      } catch (failure) {
        return failureText(failure, "Failed to delete scheduled daily targets");
      }
    },
    [memberId, editing, clearForm],
  );

  return {
    rows,
    loadError,
    form,
    setForm,
    effectiveFrom,
    setEffectiveFrom,
    editing,
    startEditing,
    cancelEditing: clearForm,
    pending,
    saving,
    formError,
    save,
    savePending,
    remove,
  };
}

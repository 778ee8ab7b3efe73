import { useEffect, useRef, useState } from "react";
import { Banner } from "../../../components/Banner";
import { ConfirmDialog } from "../../../components/ConfirmDialog";
import { DailyTargetsFields } from "../../../components/time/DailyTargetsFields";
import { weekdayTargetsFromCapacity } from "../../../lib/admin/dailyDefaults";
import { failureText } from "../../../lib/admin/failureText";
import { useLocalToday } from "../../../lib/hooks/useLocalToday";
import { applyOrgDailyTargetDefaults, getOrgDailyTargetDefaults, putOrgDailyTargetDefaults } from "../../../lib/time/api";
import {
  APPLY_TARGETS_PROMPT,
  appliedTargetsMessage,
  applyTargetsBody,
  targetFormFrom,
  targetPayload,
  type TargetForm,
} from "../../../lib/time/targets";
import { SettingsCard } from "./SettingsCard";

const DEFAULT_WEEKLY_CAPACITY_SECONDS = 40 * 3600;

/** The organisation's standard daily targets, and applying them to every active person. */
export function OrgDailyTargetsCard({ weeklyCapacitySeconds }: { weeklyCapacitySeconds: number | null | undefined }) {
  const today = useLocalToday();
  const [effectiveFrom, setEffectiveFrom] = useState(today);
  const [form, setForm] = useState<TargetForm>(() => targetFormFrom(weekdayTargetsFromCapacity(weeklyCapacitySeconds ?? DEFAULT_WEEKLY_CAPACITY_SECONDS)));
  const [busy, setBusy] = useState<"save" | "apply" | undefined>();
  const [confirming, setConfirming] = useState(false);
  const [message, setMessage] = useState<{ ok: boolean; text: string } | undefined>();
  const touched = useRef(false);

  useEffect(() => {
    let live = true;
    getOrgDailyTargetDefaults().then(
      (stored) => {
        // What the person already typed stays; stored values only replace the starting suggestion.
        if (!live || touched.current) return;
        setForm(targetFormFrom(stored));
        setEffectiveFrom(stored.effectiveFrom.slice(0, 10));
      },
      (failure: unknown) => live && setMessage({ ok: false, text: failureText(failure, "Failed to load organisation targets") }),
    );
    return () => {
      live = false;
    };
  }, []);

  const edit = (next: TargetForm) => {
    touched.current = true;
    setForm(next);
  };

  /** Saves the defaults; whether that worked (a failure is already shown). */
  const store = async (): Promise<boolean> => {
    const checked = targetPayload(form, effectiveFrom);
    if ("error" in checked) {
      setMessage({ ok: false, text: checked.error });
      return false;
    }
    try {
      const saved = await putOrgDailyTargetDefaults(checked.payload);
      touched.current = false;
      setForm(targetFormFrom(saved));
      setEffectiveFrom(saved.effectiveFrom.slice(0, 10));
      return true;
    } catch (failure) {
      setMessage({ ok: false, text: failureText(failure, "Failed to save organisation targets") });
      return false;
    }
  };

  const save = async () => {
    setBusy("save");
    setMessage(undefined);
    if (await store()) setMessage({ ok: true, text: "Organisation targets saved." });
    setBusy(undefined);
  };

  const apply = async () => {
    setBusy("apply");
    setMessage(undefined);
    if (await store()) {
      try {
        setMessage({ ok: true, text: appliedTargetsMessage(await applyOrgDailyTargetDefaults()) });
      } catch (failure) {
        setMessage({ ok: false, text: failureText(failure, "Failed to apply organisation targets") });
      }
    }
    setConfirming(false);
    setBusy(undefined);
  };

  return (
    <SettingsCard
      id="organisation-daily-targets"
      title="Organisation daily targets"
      description="Set a standard target, then apply it to every active person. Applied targets are treated as manually assigned, so they make each person eligible for the progress pet."
    >
      <fieldset className="admin-form" disabled={busy !== undefined}>
        <legend className="visually-hidden">Organisation daily targets</legend>
        <DailyTargetsFields
          form={form}
          onChange={edit}
          effectiveFrom={effectiveFrom}
          onEffectiveFromChange={(date) => {
            touched.current = true;
            setEffectiveFrom(date);
          }}
          nameQualifier="organisation"
        />
      </fieldset>
      {message && (
        <Banner variant={message.ok ? "success" : "danger"} onDismiss={() => setMessage(undefined)}>
          {message.text}
        </Banner>
      )}
      <div className="admin-card__actions">
        <button type="button" className="button button--secondary" disabled={busy !== undefined} onClick={() => void save()}>
          {busy === "save" ? "Saving…" : "Save organisation targets"}
        </button>
        <button type="button" className="button button--primary" disabled={busy !== undefined} onClick={() => setConfirming(true)}>
          Save and apply to all active people
        </button>
      </div>
      {confirming && (
        <ConfirmDialog
          title={APPLY_TARGETS_PROMPT}
          body={applyTargetsBody(effectiveFrom)}
          confirmLabel="Apply to active people"
          destructive={false}
          busy={busy === "apply"}
          onConfirm={() => void apply()}
          onCancel={() => setConfirming(false)}
        />
      )}
    </SettingsCard>
  );
}

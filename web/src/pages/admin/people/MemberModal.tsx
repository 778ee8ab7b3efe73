import { useId, useState } from "react";
import { Modal } from "../../../components/Modal";
import { rateFieldText } from "../../../lib/admin/amounts";
import { failureText } from "../../../lib/admin/failureText";
import { updateMember, type Member, type MemberStatus } from "../../../lib/admin/membersApi";
import { ADMIN_ONLY_HINTS, ROLE_DESCRIPTIONS, memberPatch, type EditMemberForm, type PeopleViewer } from "../../../lib/admin/people";
import { CostRateTimeline } from "./CostRateTimeline";
import { DailyTargetsTimeline } from "./DailyTargetsTimeline";
import { MemberDialogForm, RateFields, RoleField } from "./MemberFormFields";
import { useDailyTargetSchedules } from "./useDailyTargetSchedules";

interface Props {
  member: Member;
  viewer: PeopleViewer;
  currency: string | undefined;
  hoursTargets: boolean;
  onClose: () => void;
  /** After a save, or a cost-rate change that moves the rate in force. */
  onSaved: () => void;
}

export function MemberModal({ member, viewer, currency, hoursTargets, onClose, onSaved }: Props) {
  const ids = { status: useId(), contractor: useId(), statusHint: useId(), contractorHint: useId() };
  const [form, setForm] = useState<EditMemberForm>({
    billRate: rateFieldText(member.defaultBillableRateMinor),
    costRate: rateFieldText(member.costRateMinor),
    role: member.role,
    status: member.status,
    contractor: member.isContractor ?? false,
  });
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | undefined>();
  const schedules = useDailyTargetSchedules(member.id, hoursTargets);
  const locked = !viewer.canChangeAccess;

  const save = async () => {
    const checked = memberPatch(form, viewer);
    if ("error" in checked) {
      setError(checked.error);
      return;
    }
    setSaving(true);
    setError(undefined);
    if (hoursTargets) {
      const problem = await schedules.savePending();
      if (problem) {
        setSaving(false);
        setError(`Daily targets: ${problem}`);
        return;
      }
    }
    try {
      await updateMember(member.id, checked.patch);
      onSaved();
      onClose();
    } catch (failure) {
      setError(failureText(failure, "Failed to update person"));
      setSaving(false);
    }
  };

  return (
    <Modal title={`Edit person — ${member.name}`} onClose={onClose} className="dialog--wide">
      <MemberDialogForm saving={saving} error={error} submitLabel="Save" busyLabel="Saving…" onSubmit={() => void save()} onCancel={onClose}>
        <div className="admin-form__row">
          <RoleField value={form.role} disabled={locked} hint={locked ? ADMIN_ONLY_HINTS.role : ROLE_DESCRIPTIONS[form.role]} onChange={(role) => setForm({ ...form, role })} />
          <div className="field">
            <label className="field__label" htmlFor={ids.status}>
              Status
            </label>
            <select
              id={ids.status}
              className="field__control"
              value={form.status}
              disabled={locked}
              aria-describedby={locked ? ids.statusHint : undefined}
              onChange={(e) => setForm({ ...form, status: e.target.value as MemberStatus })}
            >
              <option value="active">Active</option>
              <option value="inactive">Inactive</option>
            </select>
            {locked && (
              <span className="field__hint" id={ids.statusHint}>
                {ADMIN_ONLY_HINTS.status}
              </span>
            )}
          </div>
        </div>
        <div className="field">
          <label className="check-field" htmlFor={ids.contractor}>
            <input
              id={ids.contractor}
              type="checkbox"
              checked={form.contractor}
              disabled={locked}
              aria-describedby={locked ? ids.contractorHint : undefined}
              onChange={(e) => setForm({ ...form, contractor: e.target.checked })}
            />
            Contractor
          </label>
          {locked && (
            <span className="field__hint" id={ids.contractorHint}>
              {ADMIN_ONLY_HINTS.contractor}
            </span>
          )}
        </div>
        <RateFields currency={currency} billRate={form.billRate} costRate={form.costRate} onChange={(change) => setForm({ ...form, ...change })} />
        <CostRateTimeline memberId={member.id} currency={currency} onChanged={onSaved} />
        {hoursTargets && <DailyTargetsTimeline schedules={schedules} />}
      </MemberDialogForm>
    </Modal>
  );
}

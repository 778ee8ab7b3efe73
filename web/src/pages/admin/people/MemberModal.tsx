import { useId, useState } from "react";
import { Banner } from "../../../components/Banner";
import { Modal } from "../../../components/Modal";
import { rateFieldText } from "../../../lib/admin/amounts";
import { failureText } from "../../../lib/admin/failureText";
import { updateMember, type Member, type MemberStatus } from "../../../lib/admin/membersApi";
import { ADMIN_ONLY_HINTS, ROLE_DESCRIPTIONS, memberPatch, rateLabel, type EditMemberForm, type PeopleViewer } from "../../../lib/admin/people";
import { ORG_ROLES, type OrgRole } from "../../../lib/types";
import { CostRateTimeline } from "./CostRateTimeline";
import { DailyTargetsTimeline } from "./DailyTargetsTimeline";
import { ROLE_LABELS } from "./roleLabels";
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
  const ids = { role: useId(), status: useId(), contractor: useId(), bill: useId(), cost: useId(), roleHint: useId(), statusHint: useId(), contractorHint: useId() };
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
      <form
        className="admin-form"
        noValidate
        onSubmit={(event) => {
          event.preventDefault();
          void save();
        }}
      >
        <div className="admin-form__row">
          <div className="field">
            <label className="field__label" htmlFor={ids.role}>
              Role
            </label>
            <select
              id={ids.role}
              className="field__control"
              value={form.role}
              disabled={locked}
              aria-describedby={ids.roleHint}
              onChange={(e) => setForm({ ...form, role: e.target.value as OrgRole })}
            >
              {ORG_ROLES.map((role) => (
                <option key={role} value={role}>
                  {ROLE_LABELS[role]}
                </option>
              ))}
            </select>
            <span className="field__hint" id={ids.roleHint}>
              {locked ? ADMIN_ONLY_HINTS.role : ROLE_DESCRIPTIONS[form.role]}
            </span>
          </div>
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
        <div className="admin-form__row">
          <div className="field">
            <label className="field__label" htmlFor={ids.bill}>
              {rateLabel("Bill rate", currency)}
            </label>
            <input id={ids.bill} type="number" min={0} step={0.01} inputMode="decimal" className="field__control" value={form.billRate} onChange={(e) => setForm({ ...form, billRate: e.target.value })} />
          </div>
          <div className="field">
            <label className="field__label" htmlFor={ids.cost}>
              {rateLabel("Cost rate", currency)}
            </label>
            <input id={ids.cost} type="number" min={0} step={0.01} inputMode="decimal" className="field__control" value={form.costRate} onChange={(e) => setForm({ ...form, costRate: e.target.value })} />
          </div>
        </div>
        <CostRateTimeline memberId={member.id} currency={currency} onChanged={onSaved} />
        {hoursTargets && <DailyTargetsTimeline schedules={schedules} />}
        {error && <Banner variant="danger">{error}</Banner>}
        <div className="dialog__actions">
          <button type="button" className="button button--secondary" onClick={onClose}>
            Cancel
          </button>
          <button type="submit" className="button button--primary" disabled={saving}>
            {saving ? "Saving…" : "Save"}
          </button>
        </div>
      </form>
    </Modal>
  );
}

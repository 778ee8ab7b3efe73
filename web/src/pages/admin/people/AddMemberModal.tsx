import { useId, useState } from "react";
import { Modal } from "../../../components/Modal";
import { failureText } from "../../../lib/admin/failureText";
import { addMember } from "../../../lib/admin/membersApi";
import { ROLE_DESCRIPTIONS, addMemberBody, browserTimezone, timezoneChoices, type AddMemberForm } from "../../../lib/admin/people";
import { MemberDialogForm, RateFields, RoleField } from "./MemberFormFields";

interface Props {
  currency: string | undefined;
  onClose: () => void;
  onAdded: () => void;
}

export function AddMemberModal({ currency, onClose, onAdded }: Props) {
  const ids = { name: useId(), email: useId(), timezone: useId(), capacity: useId(), allHint: useId() };
  const [form, setForm] = useState<AddMemberForm>(() => ({
    name: "",
    email: "",
    role: "member",
    timezone: browserTimezone(),
    capacityHours: "40",
    billRate: "",
    costRate: "",
    allProjects: false,
    contractor: false,
  }));
  const [zones] = useState(() => timezoneChoices(form.timezone));
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | undefined>();
  const set = (change: Partial<AddMemberForm>) => setForm((current) => ({ ...current, ...change }));

  const save = async () => {
    const checked = addMemberBody(form);
    if ("error" in checked) {
      setError(checked.error);
      return;
    }
    setSaving(true);
    setError(undefined);
    try {
      await addMember(checked.body);
      onAdded();
      onClose();
    } catch (failure) {
      setError(failureText(failure, "Failed to add person"));
      setSaving(false);
    }
  };

  return (
    <Modal title="Add a person" description="They'll sign in with Smartsheet using this email address. No password is created here." onClose={onClose} className="dialog--wide">
      <MemberDialogForm saving={saving} error={error} submitLabel="Add person" busyLabel="Adding…" onSubmit={() => void save()} onCancel={onClose}>
        <div className="admin-form__row">
          <div className="field">
            <label className="field__label" htmlFor={ids.name}>
              Name
            </label>
            <input id={ids.name} className="field__control" autoComplete="off" value={form.name} onChange={(e) => set({ name: e.target.value })} data-autofocus />
          </div>
          <div className="field">
            <label className="field__label" htmlFor={ids.email}>
              Email
            </label>
            <input id={ids.email} type="email" className="field__control" autoComplete="off" value={form.email} onChange={(e) => set({ email: e.target.value })} />
          </div>
        </div>
        <RoleField value={form.role} hint={ROLE_DESCRIPTIONS[form.role]} onChange={(role) => set({ role })} />
        <div className="admin-form__row">
          <div className="field">
            <label className="field__label" htmlFor={ids.timezone}>
              Timezone
            </label>
            <select id={ids.timezone} className="field__control" value={form.timezone} onChange={(e) => set({ timezone: e.target.value })}>
              {zones.map((zone) => (
                <option key={zone} value={zone}>
                  {zone}
                </option>
              ))}
            </select>
          </div>
          <div className="field">
            <label className="field__label" htmlFor={ids.capacity}>
              Capacity (hrs/wk)
            </label>
            <input id={ids.capacity} type="number" min={1} max={168} step={0.5} inputMode="decimal" className="field__control" value={form.capacityHours} onChange={(e) => set({ capacityHours: e.target.value })} />
          </div>
        </div>
        <RateFields currency={currency} billRate={form.billRate} costRate={form.costRate} placeholder="Optional" onChange={set} />
        {form.role === "member" && (
          <div className="field">
            <label className="check-field">
              <input type="checkbox" checked={form.allProjects} aria-describedby={ids.allHint} onChange={(e) => set({ allProjects: e.target.checked })} />
              Allow access to every current and future project
            </label>
            <span className="field__hint" id={ids.allHint}>
              Leave off to limit access to projects they are assigned to.
            </span>
          </div>
        )}
        <label className="check-field">
          <input type="checkbox" checked={form.contractor} onChange={(e) => set({ contractor: e.target.checked })} />
          Contractor
        </label>
      </MemberDialogForm>
    </Modal>
  );
}

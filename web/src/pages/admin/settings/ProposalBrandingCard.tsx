import { useId, useRef, useState, type ChangeEvent } from "react";
import { Banner } from "../../../components/Banner";
import { updateOrgSettings, type OrgSettings } from "../../../lib/api/orgs";
import { failureText } from "../../../lib/admin/failureText";
import { LOGO_TYPES, brandingFormFrom, brandingPatch, logoFileProblem, type BrandingForm } from "../../../lib/admin/orgSettings";
import { SettingsCard } from "./SettingsCard";

interface Props {
  settings: OrgSettings;
  onSaved: (settings: OrgSettings) => void;
}

const LABEL_SUGGESTIONS = ["Proposal", "Quote", "Estimate", "Statement of work"];

function readAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => (typeof reader.result === "string" ? resolve(reader.result) : reject(new Error("unreadable")));
    reader.onerror = () => reject(reader.error ?? new Error("unreadable"));
    reader.readAsDataURL(file);
  });
}

type TextField = Exclude<keyof BrandingForm, "logoDataUrl">;

export function ProposalBrandingCard({ settings, onSaved }: Props) {
  const ids = { name: useId(), nameHint: useId(), label: useId(), labels: useId(), colour: useId(), logo: useId(), email: useId(), phone: useId(), website: useId(), address: useId(), terms: useId(), footer: useId() };
  const [form, setForm] = useState<BrandingForm>(() => brandingFormFrom(settings));
  const [saving, setSaving] = useState(false);
  const [message, setMessage] = useState<{ ok: boolean; text: string } | undefined>();
  const fileInput = useRef<HTMLInputElement>(null);
  const set = (field: TextField) => (event: ChangeEvent<HTMLInputElement | HTMLTextAreaElement>) => setForm((current) => ({ ...current, [field]: event.target.value }));

  const chooseLogo = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    event.target.value = "";
    if (!file) return;
    const problem = logoFileProblem(file);
    if (problem) {
      setMessage({ ok: false, text: problem });
      return;
    }
    try {
      const dataUrl = await readAsDataUrl(file);
      setForm((current) => ({ ...current, logoDataUrl: dataUrl }));
      setMessage(undefined);
    } catch {
      setMessage({ ok: false, text: "Could not read logo" });
    }
  };

  const save = async () => {
    setSaving(true);
    setMessage(undefined);
    try {
      const reply = await updateOrgSettings(brandingPatch(form));
      onSaved(reply);
      setForm(brandingFormFrom(reply));
      setMessage({ ok: true, text: "Proposal branding saved." });
    } catch (failure) {
      setMessage({ ok: false, text: failureText(failure, "Failed to save proposal branding") });
    } finally {
      setSaving(false);
    }
  };

  const text = (id: string, label: string, field: TextField, extra: { type?: string; placeholder?: string; hintId?: string } = {}) => (
    <div className="field">
      <label className="field__label" htmlFor={id}>
        {label}
      </label>
      <input id={id} type={extra.type ?? "text"} className="field__control" placeholder={extra.placeholder} aria-describedby={extra.hintId} value={form[field]} onChange={set(field)} />
    </div>
  );

  return (
    <SettingsCard id="proposal-branding" title="Proposal branding" description="Used for printable proposals even when no finance system is connected.">
      <form
        className="admin-form"
        noValidate
        onSubmit={(event) => {
          event.preventDefault();
          void save();
        }}
      >
        {/* Locked while saving: the reply replaces the form, so edits made meanwhile would be lost. */}
        <fieldset className="admin-form__lock" disabled={saving}>
          <div className="admin-form__row">
            <div className="field">
              <label className="field__label" htmlFor={ids.name}>
                Business name on proposals
              </label>
              <input id={ids.name} className="field__control" placeholder={settings.name} aria-describedby={ids.nameHint} value={form.businessName} onChange={set("businessName")} />
              <span id={ids.nameHint} className="field__hint">
                Leave blank to use the organisation name.
              </span>
            </div>
            <div className="field">
              <label className="field__label" htmlFor={ids.label}>
                What you call a proposal
              </label>
              <input id={ids.label} className="field__control" maxLength={40} list={ids.labels} value={form.label} onChange={set("label")} />
              <datalist id={ids.labels}>
                {LABEL_SUGGESTIONS.map((suggestion) => (
                  <option key={suggestion} value={suggestion} />
                ))}
              </datalist>
            </div>
            <div className="field">
              <label className="field__label" htmlFor={ids.colour}>
                Accent colour
              </label>
              <input id={ids.colour} type="color" className="field__control settings-colour" value={/^#[0-9a-f]{6}$/i.test(form.accentColor) ? form.accentColor.toLowerCase() : "#7c3aed"} onChange={set("accentColor")} />
            </div>
          </div>
          <fieldset>
            <legend>Logo</legend>
            <div className="admin-card__actions">
              {form.logoDataUrl ? <img className="settings-logo" src={form.logoDataUrl} alt="Current logo" /> : <span className="admin-card__text">No logo set</span>}
              <input ref={fileInput} id={ids.logo} type="file" className="visually-hidden" tabIndex={-1} aria-label="Logo file" accept={LOGO_TYPES.join(",")} onChange={(e) => void chooseLogo(e)} />
              <button type="button" className="button button--secondary" onClick={() => fileInput.current?.click()}>
                Choose logo
              </button>
              {form.logoDataUrl && (
                <button type="button" className="button button--ghost" onClick={() => setForm({ ...form, logoDataUrl: null })}>
                  Remove logo
                </button>
              )}
            </div>
        </fieldset>
        <div className="admin-form__row">
          {text(ids.email, "Business email", "email", { type: "email" })}
          {text(ids.phone, "Phone", "phone", { type: "tel" })}
          {text(ids.website, "Website", "website", { type: "url", placeholder: "https://" })}
        </div>
        <div className="field">
          <label className="field__label" htmlFor={ids.address}>
            Business address
          </label>
          <textarea id={ids.address} rows={3} className="field__control" value={form.address} onChange={set("address")} />
        </div>
        <div className="field">
          <label className="field__label" htmlFor={ids.terms}>
            Default terms
          </label>
          <textarea id={ids.terms} rows={3} className="field__control" placeholder="Payment schedule, validity, exclusions, or acceptance terms" value={form.defaultTerms} onChange={set("defaultTerms")} />
        </div>
        <div className="field">
          <label className="field__label" htmlFor={ids.footer}>
            Footer
          </label>
          <input id={ids.footer} className="field__control" placeholder="Registration details or a short thank-you message" value={form.footer} onChange={set("footer")} />
        </div>
        </fieldset>
        {message && (
          <Banner variant={message.ok ? "success" : "danger"} onDismiss={() => setMessage(undefined)}>
            {message.text}
          </Banner>
        )}
        <div className="admin-card__actions">
          <button type="submit" className="button button--primary" disabled={saving}>
            {saving ? "Saving…" : "Save proposal branding"}
          </button>
        </div>
      </form>
    </SettingsCard>
  );
}

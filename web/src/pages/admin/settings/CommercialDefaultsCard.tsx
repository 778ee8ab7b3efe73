import { useId, useState } from "react";
import { Link } from "react-router";
import { Banner } from "../../../components/Banner";
import { updateOrgSettings, type OrgSettings } from "../../../lib/api/orgs";
import { rateFieldText } from "../../../lib/admin/amounts";
import { failureText } from "../../../lib/admin/failureText";
import { defaultRatePatch } from "../../../lib/admin/orgSettings";
import { SettingsCard } from "./SettingsCard";

interface Props {
  settings: OrgSettings;
  onSaved: (settings: OrgSettings) => void;
}

export function CommercialDefaultsCard({ settings, onSaved }: Props) {
  const fieldId = useId();
  const hintId = useId();
  const [text, setText] = useState(() => rateFieldText(settings.defaultHourlyRateMinor));
  const [saving, setSaving] = useState(false);
  const [message, setMessage] = useState<{ ok: boolean; text: string } | undefined>();

  const save = async () => {
    const checked = defaultRatePatch(text);
    if ("error" in checked) {
      setMessage({ ok: false, text: checked.error });
      return;
    }
    setSaving(true);
    setMessage(undefined);
    try {
      onSaved(await updateOrgSettings(checked.patch));
      setMessage({ ok: true, text: "Commercial defaults saved." });
    } catch (failure) {
      setMessage({ ok: false, text: failureText(failure, "Failed to save commercial defaults") });
    } finally {
      setSaving(false);
    }
  };

  return (
    <SettingsCard id="commercial-defaults" title="Commercial defaults" description="Used to pre-fill proposal rates when no person or activity rate overrides it.">
      <form
        className="admin-form"
        noValidate
        onSubmit={(event) => {
          event.preventDefault();
          void save();
        }}
      >
        <div className="field">
          <label className="field__label" htmlFor={fieldId}>
            Default hourly rate ({settings.defaultCurrency})
          </label>
          <input
            id={fieldId}
            type="number"
            min={0}
            step={0.01}
            inputMode="decimal"
            placeholder="e.g. 150.00"
            className="field__control"
            aria-describedby={hintId}
            value={text}
            onChange={(e) => setText(e.target.value)}
          />
          <span id={hintId} className="field__hint">
            Day and week rates use the organisation's standard weekly capacity.
          </span>
        </div>
        {message && (
          <Banner variant={message.ok ? "success" : "danger"} onDismiss={() => setMessage(undefined)}>
            {message.text}
          </Banner>
        )}
        <div className="admin-card__actions">
          <button type="submit" className="button button--primary" disabled={saving}>
            {saving ? "Saving…" : "Save default rate"}
          </button>
          <Link to="/settings/activities">Manage activity rates</Link>
          <Link to="/people">Manage person rates</Link>
        </div>
      </form>
    </SettingsCard>
  );
}

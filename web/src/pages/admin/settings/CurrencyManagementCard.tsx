import { useId, useState } from "react";
import { Banner } from "../../../components/Banner";
import { updateOrgCurrencies, type OrgSettings } from "../../../lib/api/orgs";
import { failureText } from "../../../lib/admin/failureText";
import {
  addCurrency,
  canSaveCurrencies,
  currenciesBody,
  currenciesSavedMessage,
  currencyDraftFrom,
  removeCurrency,
  type CurrencyDraft,
} from "../../../lib/admin/orgSettings";
import { availableCurrencies } from "../../../lib/format/currencies";
import { SettingsCard } from "./SettingsCard";

const currencyKey = (settings: OrgSettings) => JSON.stringify([settings.activeCurrencies, settings.defaultCurrency]);

interface Props {
  settings: OrgSettings;
  onSaved: (settings: OrgSettings) => void;
}

export function CurrencyManagementCard({ settings, onSaved }: Props) {
  const addId = useId();
  const defaultId = useId();
  const [seen, setSeen] = useState(() => currencyKey(settings));
  const [draft, setDraft] = useState<CurrencyDraft>(() => currencyDraftFrom(settings));
  const [choice, setChoice] = useState("");
  const [saving, setSaving] = useState(false);
  const [message, setMessage] = useState<{ ok: boolean; text: string } | undefined>();
  const [available] = useState(availableCurrencies);

  // Only a record whose currencies changed starts the list again: another
  // card's save hands down a new record too, and must not wipe unsaved edits.
  const key = currencyKey(settings);
  if (seen !== key) {
    setSeen(key);
    setDraft(currencyDraftFrom(settings));
  }

  const save = async () => {
    setSaving(true);
    setMessage(undefined);
    const body = currenciesBody(draft);
    try {
      const reply = await updateOrgCurrencies(body.currencies, body.defaultCurrency);
      onSaved(reply);
      setMessage({ ok: true, text: currenciesSavedMessage(draft) });
    } catch (failure) {
      setMessage({ ok: false, text: failureText(failure, "Failed to save currencies") });
    } finally {
      setSaving(false);
    }
  };

  return (
    <SettingsCard
      id="currencies"
      title="Currencies"
      description="Choose the currencies your organisation uses. This list controls every currency dropdown. If the list is empty, currency is not shown or specified in product forms."
    >
      <div className="admin-form__row">
        <div className="field">
          <label className="field__label" htmlFor={addId}>
            Currency to add
          </label>
          <select id={addId} className="field__control" value={choice} onChange={(e) => setChoice(e.target.value)}>
            <option value="">Choose currency…</option>
            {available
              .filter((code) => !draft.codes.includes(code))
              .map((code) => (
                <option key={code} value={code}>
                  {code}
                </option>
              ))}
          </select>
        </div>
        <div className="admin-card__actions settings-align-end">
          <button
            type="button"
            className="button button--secondary"
            onClick={() => {
              setDraft(addCurrency(draft, choice));
              setChoice("");
            }}
          >
            Add currency
          </button>
        </div>
      </div>
      {draft.codes.length === 0 ? (
        <p className="admin-card__text">No currencies configured.</p>
      ) : (
        <>
          <ul className="currency-list" aria-label="Organisation currencies">
            {draft.codes.map((code) => (
              <li key={code} className="currency-list__item">
                <span className="currency-list__code">{code}</span>
                {draft.defaultCode === code && <span className="badge badge-admin">Default</span>}
                <button type="button" className="button button--ghost" aria-label={`Remove ${code}`} onClick={() => setDraft(removeCurrency(draft, code))}>
                  Remove
                </button>
              </li>
            ))}
          </ul>
          <div className="field">
            <label className="field__label" htmlFor={defaultId}>
              Default currency
            </label>
            <select id={defaultId} className="field__control" value={draft.defaultCode ?? ""} onChange={(e) => setDraft({ ...draft, defaultCode: e.target.value || undefined })}>
              {draft.defaultCode === undefined && <option value="">Choose currency…</option>}
              {draft.codes.map((code) => (
                <option key={code} value={code}>
                  {code}
                </option>
              ))}
            </select>
          </div>
        </>
      )}
      {message && (
        <Banner variant={message.ok ? "success" : "danger"} onDismiss={() => setMessage(undefined)}>
          {message.text}
        </Banner>
      )}
      <div className="admin-card__actions">
        <button type="button" className="button button--primary" disabled={saving || !canSaveCurrencies(draft)} onClick={() => void save()}>
          {saving ? "Saving…" : "Save currencies"}
        </button>
      </div>
    </SettingsCard>
  );
}

import { useId, useState, type FormEvent } from "react";
import { Modal } from "../../components/Modal";
import { updateClient, type ClientPatch } from "../../lib/clients/api";
import { offeredCurrencies, startingCurrency } from "../../lib/clients/currencyChoice";
import type { Client } from "../../lib/clients/schemas";
import { useOrgSettings } from "../../lib/org/useOrgSettings";
import { failureText } from "../../lib/projects/failureText";

interface Props {
  client: Client;
  onSaved: () => Promise<void>;
  onClose: () => void;
}

export const EDIT_INVALID = "A name and configured currency are required";

export function EditClientDialog({ client, onSaved, onClose }: Props) {
  const { settings } = useOrgSettings();
  const offered = offeredCurrencies(settings);
  const [name, setName] = useState(client.name);
  const [pickedCurrency, setCurrency] = useState<string | undefined>();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | undefined>();
  const nameId = useId();
  const currencyId = useId();
  // A currency outside the active list starts as the default.
  const currency = pickedCurrency ?? startingCurrency(offered, settings?.defaultCurrency, client.currency);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const trimmed = name.trim();
    if (!trimmed || (offered.length > 0 && !offered.includes(currency))) {
      setError(EDIT_INVALID);
      return;
    }
    const patch: ClientPatch = offered.length > 0 ? { name: trimmed, currency } : { name: trimmed };
    setBusy(true);
    setError(undefined);
    try {
      await updateClient(client.id, patch);
      await onSaved();
      onClose();
    } catch (failure) {
      setError(failureText(failure, "Failed to update client"));
      setBusy(false);
    }
  };

  return (
    <Modal title="Edit client" onClose={onClose} busy={busy}>
      <form className="client-form" onSubmit={(event) => void submit(event)} noValidate>
        <div className="field">
          <label className="field__label" htmlFor={nameId}>
            Name
          </label>
          <input id={nameId} className="field__control" value={name} onChange={(event) => setName(event.target.value)} data-autofocus />
        </div>
        {offered.length > 0 && (
          <div className="field">
            <label className="field__label" htmlFor={currencyId}>
              Currency
            </label>
            <select id={currencyId} className="field__control" value={currency} onChange={(event) => setCurrency(event.target.value)}>
              {offered.map((code) => (
                <option key={code} value={code}>
                  {code}
                </option>
              ))}
            </select>
          </div>
        )}
        {error && (
          <p className="client-form__error" role="alert">
            {error}
          </p>
        )}
        <div className="dialog__actions">
          <button type="button" className="button button--secondary" onClick={onClose} disabled={busy}>
            Cancel
          </button>
          <button type="submit" className="button button--primary" disabled={busy}>
            {busy ? "Saving…" : "Save"}
          </button>
        </div>
      </form>
    </Modal>
  );
}

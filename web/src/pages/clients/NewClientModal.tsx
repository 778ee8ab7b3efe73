import { useId, useState, type FormEvent } from "react";
import { Banner } from "../../components/Banner";
import { CurrencySelect } from "../../components/CurrencySelect";
import { Modal } from "../../components/Modal";
import { failureText } from "../../lib/admin/failureText";
import { invalidateClientSummary } from "../../lib/api/clientSummary";
import { createClient } from "../../lib/clients/api";
import { clientCurrencyChoice, newClientRequest } from "../../lib/clients/newClient";
import type { Client } from "../../lib/clients/schemas";
import { useOrgSettings } from "../../lib/org/useOrgSettings";

interface Props {
  onClose: () => void;
  /** The summary cache is already dropped when this runs. */
  onCreated: (client: Client) => void;
}

export function NewClientModal({ onClose, onCreated }: Props) {
  const nameId = useId();
  const { settings } = useOrgSettings();
  const choice = clientCurrencyChoice(settings);
  const [name, setName] = useState("");
  // Undefined until the person picks one: the settings may arrive after the
  // dialog opened, and the start then follows them.
  const [picked, setPicked] = useState<string | undefined>();
  const currency = choice ? (picked !== undefined && choice.codes.includes(picked) ? picked : choice.initial) : "";
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | undefined>();

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (saving) return;
    const request = newClientRequest(name, currency);
    if ("error" in request) {
      setError(request.error);
      return;
    }
    setSaving(true);
    setError(undefined);
    try {
      const created = await createClient(request);
      invalidateClientSummary();
      onCreated(created);
    } catch (failure) {
      setError(failureText(failure, "Failed to create client"));
      setSaving(false);
    }
  };

  return (
    <Modal title="New client" onClose={onClose} busy={saving}>
      <form onSubmit={(event) => void submit(event)} noValidate>
        <div className="field dialog__field">
          <label className="field__label" htmlFor={nameId}>
            Client name
          </label>
          <input
            id={nameId}
            className="field__control"
            autoComplete="off"
            placeholder="Acme Inc."
            value={name}
            onChange={(event) => setName(event.target.value)}
            aria-invalid={error !== undefined && name.trim() === "" ? true : undefined}
            data-autofocus
          />
        </div>
        {choice && (
          <div className="dialog__field">
            <CurrencySelect
              label="Currency"
              value={currency}
              currencies={choice.codes}
              currencyManagementEnabled
              disabled={saving}
              onChange={setPicked}
            />
          </div>
        )}
        {error && (
          <div className="dialog__field">
            <Banner variant="danger">{error}</Banner>
          </div>
        )}
        <div className="dialog__actions">
          <button type="button" className="button button--secondary" onClick={onClose} disabled={saving}>
            Cancel
          </button>
          <button type="submit" className="button button--primary" disabled={saving}>
            {saving ? "Creating…" : "Create client"}
          </button>
        </div>
      </form>
    </Modal>
  );
}

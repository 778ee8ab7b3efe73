import { useEffect, useId, useState } from "react";
import { listRuntimeParameters, saveRuntimeParameter, type RuntimeParameter } from "../../lib/admin/platformApi";
import { isRegistrationOpen, SIGNUP_PARAMETER, withParameter } from "../../lib/admin/registrationSwitch";
import { failureText } from "../../lib/admin/failureText";
import { SectionCard } from "./SectionCard";

const SECURE = "SecureString";
const MASK = "••••••••";

function ParameterRow({ parameter, onSaved, onError }: { parameter: RuntimeParameter; onSaved: (p: RuntimeParameter) => void; onError: (message: string) => void }) {
  const secure = parameter.type === SECURE;
  const [value, setValue] = useState(parameter.value ?? "");
  const [busy, setBusy] = useState(false);
  const save = async () => {
    setBusy(true);
    try {
      onSaved(await saveRuntimeParameter({ name: parameter.name, value, type: parameter.type }));
    } catch (error) {
      onError(failureText(error, "Could not save the parameter"));
    } finally {
      setBusy(false);
    }
  };
  return (
    <tr>
      <th scope="row" className="platform__mono">
        {parameter.name}
      </th>
      <td>
        {secure ? (
          // The secret never reaches the page: only a mask is shown.
          <input className="field__control" aria-label={`Value for ${parameter.name}`} value={MASK} readOnly aria-readonly="true" disabled />
        ) : (
          <input className="field__control" aria-label={`Value for ${parameter.name}`} value={value} onChange={(event) => setValue(event.target.value)} />
        )}
      </td>
      <td>{parameter.type}</td>
      <td>
        <button type="button" className="button button--secondary" disabled={secure || busy} onClick={() => void save()} aria-label={`Save ${parameter.name}`}>
          {busy ? "Saving…" : "Save"}
        </button>
      </td>
    </tr>
  );
}

/** The deployment's runtime parameters, with the sign-up switch on top. */
export function RuntimeSettingsSection({ onLoadError }: { onLoadError: (message: string | undefined) => void }) {
  const selectId = useId();
  const [parameters, setParameters] = useState<RuntimeParameter[] | undefined>();
  const [generation, setGeneration] = useState(0);
  const [error, setError] = useState<string | undefined>();
  const [availability, setAvailability] = useState<"open" | "closed">("closed");
  const [savingSwitch, setSavingSwitch] = useState(false);

  useEffect(() => {
    let live = true;
    listRuntimeParameters().then(
      (list) => {
        if (!live) return;
        setParameters(list);
        setAvailability(isRegistrationOpen(list.find((p) => p.name === SIGNUP_PARAMETER)?.value) ? "open" : "closed");
        onLoadError(undefined);
      },
      (failure: unknown) => live && onLoadError(failureText(failure, "Could not load runtime parameters")),
    );
    return () => {
      live = false;
    };
  }, [generation, onLoadError]);

  const saved = (parameter: RuntimeParameter) => {
    setError(undefined);
    setParameters((list) => withParameter(list ?? [], parameter));
  };

  const saveSwitch = async () => {
    setSavingSwitch(true);
    setError(undefined);
    try {
      const parameter = await saveRuntimeParameter({ name: SIGNUP_PARAMETER, value: availability === "open" ? "true" : "false", type: "String" });
      saved(parameter);
    } catch (failure) {
      setError(failureText(failure, "Could not save the registration setting"));
    } finally {
      setSavingSwitch(false);
    }
  };

  return (
    <details className="platform__advanced" id="runtime-settings">
      <summary>
        <span className="platform__summary-title">Advanced runtime configuration</span>
        <span className="platform__summary-text">Platform-wide registration controls and raw application parameters. Changes take effect immediately.</span>
      </summary>
      <SectionCard
        title="Application SSM parameters"
        error={error}
        actions={
          <button type="button" className="button button--secondary" onClick={() => setGeneration((n) => n + 1)}>
            Refresh
          </button>
        }
      >
        <div className="platform__signup">
          <h3 className="platform__subtitle">New account registration</h3>
          <p className="platform__hint">When closed, existing users can sign in but unknown Smartsheet users cannot create an account or workspace.</p>
          <div className="platform__inline">
            <label className="field__label" htmlFor={selectId}>
              Availability
            </label>
            <select id={selectId} className="field__control" value={availability} onChange={(event) => setAvailability(event.target.value as "open" | "closed")}>
              <option value="closed">Closed</option>
              <option value="open">Open</option>
            </select>
            <button type="button" className="button button--primary" disabled={savingSwitch} onClick={() => void saveSwitch()}>
              {savingSwitch ? "Saving…" : "Save registration setting"}
            </button>
          </div>
        </div>
        <p className="platform__hint">All application parameters under "/orvane/" are listed below.</p>
        {parameters && (
          <div className="platform__table-wrap">
            <table className="platform__table">
              <thead>
                <tr>
                  <th scope="col">Parameter</th>
                  <th scope="col">Value</th>
                  <th scope="col">Type</th>
                  <th scope="col">
                    <span className="visually-hidden">Actions</span>
                  </th>
                </tr>
              </thead>
              <tbody>
                {parameters.map((parameter) => (
                  <ParameterRow key={`${parameter.name}:${parameter.value ?? ""}`} parameter={parameter} onSaved={saved} onError={setError} />
                ))}
              </tbody>
            </table>
          </div>
        )}
      </SectionCard>
    </details>
  );
}

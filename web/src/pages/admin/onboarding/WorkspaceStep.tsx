import { useId, useState } from "react";
import type { OrgSettings } from "../../../lib/api/orgs";
import { saveOnboardingPreferences } from "../../../lib/admin/onboardingApi";
import { failureText } from "../../../lib/admin/failureText";
import { StepFrame, type StepHeadingProps } from "./StepFrame";

interface Props {
  headingProps: StepHeadingProps;
  settings: OrgSettings;
  onSaved: (settings: OrgSettings) => void;
}

export function WorkspaceStep({ headingProps, settings, onSaved }: Props) {
  const inputId = useId();
  const [name, setName] = useState(settings.name);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<{ title: string; detail?: string } | undefined>();
  const trimmed = name.trim();

  const save = async () => {
    if (!trimmed) {
      setError({ title: "Enter an organisation name to continue." });
      return;
    }
    setBusy(true);
    setError(undefined);
    try {
      onSaved(await saveOnboardingPreferences({ name: trimmed }));
    } catch (failure) {
      setError({ title: "Could not save your workspace", detail: failureText(failure, "Could not save your workspace") });
      setBusy(false);
    }
  };

  return (
    <StepFrame
      headingProps={headingProps}
      eyebrow="Welcome to Velmora Time"
      title="What should we call your workspace?"
      intro="This is the name your team will see in the app and on shared reports. A company, studio, or team name works well."
      error={error}
    >
      <form
        className="onboarding__form"
        onSubmit={(event) => {
          event.preventDefault();
          void save();
        }}
      >
        <div className="field">
          <label className="field__label" htmlFor={inputId}>
            Organisation name
          </label>
          <input
            id={inputId}
            className="field__control"
            value={name}
            maxLength={255}
            placeholder="e.g. Northstar Studio"
            aria-describedby={`${inputId}-hint`}
            onChange={(event) => setName(event.target.value)}
          />
          <p id={`${inputId}-hint`} className="field__hint">
            You can change this later from your organisation settings.
          </p>
        </div>
        <div className="onboarding__actions">
          <button type="submit" className="button button--primary" disabled={busy || !trimmed}>
            {busy ? "Saving…" : "Save and continue"}
          </button>
        </div>
      </form>
    </StepFrame>
  );
}

import { useId, useState } from "react";
import { Banner } from "../../../components/Banner";
import { updateOrgSettings, type OrgSettings } from "../../../lib/api/orgs";
import { failureText } from "../../../lib/admin/failureText";
import { SettingsCard } from "./SettingsCard";

interface Props {
  settings: OrgSettings;
  onSaved: (settings: OrgSettings) => void;
}

/** The organisation's switch for the daily progress companion, saved as soon as it changes. */
export function GamificationSettingsCard({ settings, onSaved }: Props) {
  const textId = useId();
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | undefined>();

  const change = async (value: boolean) => {
    setSaving(true);
    setError(undefined);
    try {
      onSaved(await updateOrgSettings({ gamification_enabled: value }));
    } catch (failure) {
      setError(failureText(failure, "Failed to update gamification setting"));
    } finally {
      setSaving(false);
    }
  };

  return (
    <SettingsCard id="daily-progress-companion" title="Daily progress companion">
      <label className="check-field">
        <input type="checkbox" checked={settings.gamificationEnabled ?? false} disabled={saving} aria-describedby={textId} onChange={(e) => void change(e.target.checked)} />
        Enable the daily progress companion for this organisation
      </label>
      <p id={textId} className="admin-card__text">
        Shows each person a private progress pet on their timesheet. People only see their own progress.
      </p>
      {error && (
        <Banner variant="danger" onDismiss={() => setError(undefined)}>
          {error}
        </Banner>
      )}
    </SettingsCard>
  );
}

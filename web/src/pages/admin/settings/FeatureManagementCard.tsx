import { useLayoutEffect, useRef, useState } from "react";
import { Banner } from "../../../components/Banner";
import { failureText } from "../../../lib/admin/failureText";
import { useOrgFeatures } from "../../../lib/org/OrgFeatureProvider";
import { createFeatureChangeQueue, featureStatusWord, groupFeatures, requiresText, type FeatureChangeOutcome } from "../../../lib/org/featureSwitching";
import { SettingsCard } from "./SettingsCard";

interface Props {
  /** After a switch's reply has replaced the provider's record. */
  onFeatureChanged: (key: string) => void;
}

/** The workspace switches, one request per change, sent in the order they were made. */
export function FeatureManagementCard({ onFeatureChanged }: Props) {
  const features = useOrgFeatures();
  const [requested, setRequested] = useState<Record<string, boolean>>({});
  const [error, setError] = useState<string | undefined>();
  const latest = useRef({ replace: features.replaceSettings, onFeatureChanged });
  useLayoutEffect(() => {
    latest.current = { replace: features.replaceSettings, onFeatureChanged };
  });
  const queue = useRef<ReturnType<typeof createFeatureChangeQueue> | undefined>(undefined);

  const settled = (outcome: FeatureChangeOutcome) => {
    if (outcome.settings) {
      latest.current.replace(outcome.settings);
      latest.current.onFeatureChanged(outcome.key);
    } else {
      setError(failureText(outcome.error, "Failed to update feature"));
    }
    setRequested((current) => {
      const next = { ...current };
      delete next[outcome.key];
      return next;
    });
  };

  const settings = features.settings;
  const change = (key: string, value: boolean) => {
    setError(undefined);
    setRequested((current) => ({ ...current, [key]: value }));
    // One queue for the card's life, so changes never overtake each other.
    queue.current ??= createFeatureChangeQueue(settled);
    void queue.current.enqueue(key, value);
  };

  return (
    <SettingsCard id="workspace-features" title="Workspace features" description="Keep the workspace focused by enabling only what your organisation uses.">
      {error && (
        <Banner variant="danger" onDismiss={() => setError(undefined)}>
          {error}
        </Banner>
      )}
      {!settings && <p className="admin-card__text">{features.loading ? "Loading…" : "Feature settings could not be loaded."}</p>}
      {settings &&
        groupFeatures(settings).map((group) => (
          <fieldset key={group.category} className="feature-group">
            <legend>{group.category}</legend>
            <ul className="feature-group__list">
              {group.rows.map((row) => {
                const pending = requested[row.key];
                const checked = pending ?? row.state.orgEnabled;
                const requires = requiresText(row.state, settings);
                const descriptionId = `feature-${row.key.replace(/\W/g, "-")}-about`;
                return (
                  <li key={row.key} className="feature-row">
                    <label className="check-field">
                      <input
                        type="checkbox"
                        checked={checked}
                        disabled={pending !== undefined}
                        aria-describedby={descriptionId}
                        onChange={(e) => change(row.key, e.target.checked)}
                      />
                      <span className="feature-row__label">{row.label}</span>
                    </label>
                    <span className="feature-row__status">{featureStatusWord(row.state, pending)}</span>
                    <span id={descriptionId} className="field__hint feature-row__about">
                      {row.description}
                      {requires && <span className="feature-row__requires"> {requires}</span>}
                    </span>
                  </li>
                );
              })}
            </ul>
          </fieldset>
        ))}
    </SettingsCard>
  );
}

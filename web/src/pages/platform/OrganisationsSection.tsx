import { useEffect, useState } from "react";
import type { FeatureSettings } from "../../lib/api/orgs";
import { effectText } from "../../lib/admin/featureEffect";
import { getPlatformOrgFeatures, listPlatformOrgs, setPlatformOrgFeature, type PlatformOrg } from "../../lib/admin/platformApi";
import { formatDate } from "../../lib/format/dates";
import { FEATURE_CATALOGUE } from "../../lib/org/featureCatalogue";
import { failureText } from "../../lib/admin/failureText";
import { SectionCard } from "./SectionCard";

function OrgFeatures({ org }: { org: PlatformOrg }) {
  const [settings, setSettings] = useState<FeatureSettings | undefined>();
  const [saving, setSaving] = useState<string | undefined>();
  const [error, setError] = useState<string | undefined>();

  useEffect(() => {
    let live = true;
    getPlatformOrgFeatures(org.orgId).then(
      (loaded) => live && setSettings(loaded),
      (failure: unknown) => live && setError(failureText(failure, "Could not load the organisation's features")),
    );
    return () => {
      live = false;
    };
  }, [org.orgId]);

  const change = async (key: string, on: boolean) => {
    setSaving(key);
    setError(undefined);
    try {
      setSettings(await setPlatformOrgFeature(org.orgId, key, on));
    } catch (failure) {
      setError(failureText(failure, "Could not change the feature"));
    } finally {
      setSaving(undefined);
    }
  };

  return (
    <SectionCard title={org.name} id="selected-organisation" error={error}>
      <h3 className="platform__subtitle">Organisation feature enablement</h3>
      <p className="platform__hint">Change the customer-side selection on the organisation's behalf.</p>
      {settings && (
        <div className="platform__table-wrap">
          <table className="platform__table">
            <thead>
              <tr>
                <th scope="col">Feature</th>
                <th scope="col">Organisation</th>
                <th scope="col">Effective</th>
              </tr>
            </thead>
            <tbody>
              {FEATURE_CATALOGUE.filter((feature) => settings.states[feature.key]).map((feature) => {
                const state = settings.states[feature.key]!;
                return (
                  <tr key={feature.key}>
                    <th scope="row">{feature.label}</th>
                    <td>
                      <label className="platform__checkbox">
                        <input
                          type="checkbox"
                          checked={state.orgEnabled}
                          disabled={saving !== undefined}
                          aria-label={`${feature.label} for ${org.name}`}
                          onChange={(event) => void change(feature.key, event.target.checked)}
                        />
                        <span aria-hidden="true">{state.orgEnabled ? "On" : "Off"}</span>
                      </label>
                    </td>
                    <td>{effectText(state)}</td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
      )}
    </SectionCard>
  );
}

export function OrganisationsSection({ onLoadError }: { onLoadError: (message: string | undefined) => void }) {
  const [orgs, setOrgs] = useState<PlatformOrg[] | undefined>();
  const [chosen, setChosen] = useState<PlatformOrg | undefined>();

  useEffect(() => {
    let live = true;
    listPlatformOrgs().then(
      (list) => {
        if (!live) return;
        setOrgs(list);
        onLoadError(undefined);
      },
      (failure: unknown) => live && onLoadError(failureText(failure, "Could not load organisations")),
    );
    return () => {
      live = false;
    };
  }, [onLoadError]);

  return (
    <div className="platform__group" id="organisations">
      <SectionCard title="Organizations">
        {orgs && orgs.length === 0 && <p className="platform__hint">No organizations found.</p>}
        {orgs && orgs.length > 0 && (
          <ul className="platform__list" aria-label="Organizations">
            {orgs.map((org) => {
              const selected = chosen?.orgId === org.orgId;
              return (
                <li key={org.orgId} className="platform__list-row">
                  <span className="platform__list-main">
                    <span className="platform__strong">{org.name}</span>
                    <span className="platform__hint">{formatDate(org.createdAt)}</span>
                  </span>
                  <button
                    type="button"
                    className={`button ${selected ? "button--primary" : "button--secondary"}`}
                    aria-label={`Manage ${org.name}`}
                    aria-pressed={selected}
                    onClick={() => setChosen(org)}
                  >
                    {selected ? "Selected" : "Manage"}
                  </button>
                </li>
              );
            })}
          </ul>
        )}
      </SectionCard>
      {chosen && <OrgFeatures key={chosen.orgId} org={chosen} />}
    </div>
  );
}

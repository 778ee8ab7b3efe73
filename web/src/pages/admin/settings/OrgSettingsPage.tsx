import { useCallback, useEffect, useRef, useState } from "react";
import { Banner } from "../../../components/Banner";
import { PageBody, PageHeader } from "../../../components/PageChrome";
import { Skeleton } from "../../../components/Skeleton";
import { getOrgSettings, type OrgSettings } from "../../../lib/api/orgs";
import { failureText } from "../../../lib/admin/failureText";
import { INTEGRATION_FEATURES, settingsSections, settingsSubtitle, settingsViewer } from "../../../lib/admin/orgSettings";
import { useOrgFeatures } from "../../../lib/org/OrgFeatureProvider";
import { resetOrgSettingsCache } from "../../../lib/org/orgSettingsCache";
import { useSession } from "../../../lib/session/useSession";
import { CommercialDefaultsCard } from "./CommercialDefaultsCard";
import { CurrencyManagementCard } from "./CurrencyManagementCard";
import { FeatureManagementCard } from "./FeatureManagementCard";
import { GamificationSettingsCard } from "./GamificationSettingsCard";
import { OrgDailyTargetsCard } from "./OrgDailyTargetsCard";
import { OrganisationCard } from "./OrganisationCard";
import { ProposalBrandingCard } from "./ProposalBrandingCard";
import { SettingsSectionNav } from "./SettingsSectionNav";
import { DataAndIntegrationSettingsLinks, TimeStructureLinks } from "./SettingsLinks";
import "../../../components/admin/admin.css";
import "./settings.css";

export default function OrgSettingsPage() {
  const session = useSession();
  const viewer = settingsViewer(session?.org.role);
  const { enabled } = useOrgFeatures();
  const [settings, setSettings] = useState<OrgSettings | undefined>();
  const [error, setError] = useState<string | undefined>();

  // Each read and each saved record takes a turn; a read's answer lands only
  // while it is still the newest turn, so a slow read never undoes a save or
  // a later read.
  const turn = useRef(0);
  const load = useCallback(() => {
    const mine = ++turn.current;
    getOrgSettings().then(
      (record) => {
        if (mine !== turn.current) return;
        setSettings(record);
        setError(undefined);
      },
      (failure: unknown) => mine === turn.current && setError(failureText(failure, "Failed to load org settings")),
    );
    return () => {
      if (mine === turn.current) turn.current += 1;
    };
  }, []);

  useEffect(load, [load]);

  // Every save answers with the whole record: it replaces the page's copy,
  // and the shared copy is dropped so other pages read the change.
  const replace = useCallback((record: OrgSettings) => {
    turn.current += 1;
    setSettings(record);
    resetOrgSettingsCache();
  }, []);

  const featureChanged = useCallback(
    (key: string) => {
      if (key !== "currencies") return;
      resetOrgSettingsCache();
      load();
    },
    [load],
  );

  const sections = settingsSections(viewer, enabled);
  return (
    <>
      <PageHeader title="Settings" subtitle={settingsSubtitle(sections)} />
      <PageBody>
        <div className="settings-page">
          {error && <Banner variant="danger">{error}</Banner>}
          {!settings && !error && <Skeleton rows={4} />}
          {settings && (
            <>
              <SettingsSectionNav sections={sections} />
              <OrganisationCard settings={settings} />
              {viewer.manager && <TimeStructureLinks enabled={enabled} />}
              {viewer.manager && INTEGRATION_FEATURES.some(enabled) && <DataAndIntegrationSettingsLinks enabled={enabled} />}
              {viewer.admin && (
                <>
                  <CommercialDefaultsCard settings={settings} onSaved={replace} />
                  <FeatureManagementCard onFeatureChanged={featureChanged} />
                  {enabled("currencies") && <CurrencyManagementCard settings={settings} onSaved={replace} />}
                  {enabled("proposal_branding") && <ProposalBrandingCard settings={settings} onSaved={replace} />}
                  {enabled("companion_pet") && <GamificationSettingsCard settings={settings} onSaved={replace} />}
                  {enabled("hours_targets") && <OrgDailyTargetsCard weeklyCapacitySeconds={settings.defaultCapacitySeconds} />}
                </>
              )}
            </>
          )}
        </div>
      </PageBody>
    </>
  );
}

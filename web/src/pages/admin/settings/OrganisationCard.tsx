import type { OrgSettings } from "../../../lib/api/orgs";
import { weekStartName } from "../../../lib/admin/orgSettings";
import { SettingsCard } from "./SettingsCard";

export function OrganisationCard({ settings }: { settings: OrgSettings }) {
  return (
    <SettingsCard id="organisation" title="Organisation">
      <dl className="settings-facts">
        <div>
          <dt>Name</dt>
          <dd>{settings.name}</dd>
        </div>
        <div>
          <dt>Timezone</dt>
          <dd>{settings.timezone}</dd>
        </div>
        <div>
          <dt>Week starts</dt>
          <dd>{weekStartName(settings.weekStartDay)}</dd>
        </div>
      </dl>
    </SettingsCard>
  );
}

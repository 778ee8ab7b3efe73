import { Link } from "react-router";
import type { FeatureCheck } from "../../../lib/admin/orgSettings";
import { SettingsCard } from "./SettingsCard";

interface LinkItem {
  label: string;
  to: string;
  feature?: string;
}

function LinkList({ links, enabled }: { links: LinkItem[]; enabled: FeatureCheck }) {
  return (
    <ul className="settings-links">
      {links
        .filter((link) => !link.feature || enabled(link.feature))
        .map((link) => (
          <li key={link.to}>
            <Link to={link.to}>{link.label}</Link>
          </li>
        ))}
    </ul>
  );
}

const TIME_STRUCTURE: LinkItem[] = [
  { label: "Manage activities", to: "/settings/activities" },
  { label: "Manage phases", to: "/settings/phases", feature: "project_phases" },
  { label: "Project templates", to: "/settings/project-templates" },
];

export function TimeStructureLinks({ enabled }: { enabled: FeatureCheck }) {
  return (
    <SettingsCard id="time-structure" title="Time structure">
      <LinkList links={TIME_STRUCTURE} enabled={enabled} />
    </SettingsCard>
  );
}

const DATA_AND_INTEGRATIONS: LinkItem[] = [
  { label: "Time tracking import", to: "/settings/migration", feature: "time_import" },
  { label: "Smartsheet", to: "/settings/smartsheet", feature: "smartsheet" },
  { label: "Finance", to: "/settings/finance", feature: "finance" },
];

export function DataAndIntegrationSettingsLinks({ enabled }: { enabled: FeatureCheck }) {
  return (
    <SettingsCard id="data-and-integrations" title="Data and integrations">
      <LinkList links={DATA_AND_INTEGRATIONS} enabled={enabled} />
    </SettingsCard>
  );
}

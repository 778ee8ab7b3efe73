import { PageHeader } from "../../../components/PageChrome";
import { PetWidget } from "../../../components/pet/PetWidget";
import { useOrgFeatures } from "../../../lib/org/OrgFeatureProvider";
import { useSession } from "../../../lib/session/useSession";
import { AccountCard, AppearanceCard, CompanionDownloadsCard } from "./AccountCards";
import { ConnectedAppsCard } from "./ConnectedAppsCard";
import { SettingsCard } from "./SettingsCard";
import { TimerDisplayCard } from "./TimerDisplayCard";
import "./my-settings.css";

export const NO_TARGETS_NOTE = "Ask an admin to set your daily target to use the progress companion.";

export default function MySettingsPage() {
  const session = useSession();
  const features = useOrgFeatures();
  // Optional cards wait for the switches: a card that appears and then
  // vanishes would move everything under it.
  const switchedOn = (key: string) => !features.loading && features.enabled(key);

  return (
    <div className="my-settings">
      <PageHeader title="My settings" subtitle="Your account, preferences, and connected apps." />
      <AccountCard session={session} />
      <TimerDisplayCard userId={session?.user.id} />
      <AppearanceCard />
      <ConnectedAppsCard />
      {/* The personal Smartsheet work card belongs here, behind switchedOn("my_work_items"). */}
      <CompanionDownloadsCard />
      {switchedOn("companion_pet") && (
        <SettingsCard title="Progress companion" intro="Choose and name your desk companion. It reflects your daily progress and is private to you.">
          <PetWidget size="full" allowReenable unavailableNote={NO_TARGETS_NOTE} />
        </SettingsCard>
      )}
    </div>
  );
}

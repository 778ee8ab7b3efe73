// What the companion footer holds for the self-updater: the inline status and
// the prompt, both fed by one updater that lives as long as the footer does.
import { useCompanionUpdater, type CompanionUpdaterOptions } from "../../../lib/companion/useCompanionUpdater";
import { CompanionUpdatePrompt } from "./CompanionUpdatePrompt";
import { CompanionUpdateStatus } from "./CompanionUpdateStatus";

export function CompanionUpdateFooter(options: CompanionUpdaterOptions) {
  const updater = useCompanionUpdater(options);
  return (
    <>
      <CompanionUpdateStatus state={updater.state} onInstall={updater.install} />
      <CompanionUpdatePrompt
        state={updater.state}
        open={updater.promptOpen}
        onInstall={updater.install}
        onSnooze={updater.snooze}
        onDismiss={updater.dismiss}
      />
    </>
  );
}

import { Lock } from "lucide-react";
import { LOCK_TEXTS, type LockReason } from "../../lib/time/entryRules";

/** Why an entry can no longer be changed, where its write controls would be. */
export function EntryLockNote({ reason, className }: { reason: LockReason; className?: string }) {
  return (
    <span className={className}>
      <Lock size={12} aria-hidden="true" /> {LOCK_TEXTS[reason]}
    </span>
  );
}

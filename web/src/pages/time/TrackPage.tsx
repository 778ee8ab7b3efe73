// The Track page. Inside the desktop host, or with ?compact=1, it is the
// companion view: the running timer, this installation's favourites with
// the entry form, and the day's or week's review. The full-width log-time
// face of /track comes later.
import { useCallback, useMemo, useRef, useState } from "react";
import { useNavigate, useSearchParams } from "react-router";
import { Banner } from "../../components/Banner";
import { Skeleton } from "../../components/Skeleton";
import { PetWidget, type PetWidgetHandle } from "../../components/pet/PetWidget";
import { DailyProgressCard } from "../../components/time/DailyProgressCard";
import { DisplayedFavouritesDialog } from "../../components/time/DisplayedFavouritesDialog";
import { useQuickAddShortcuts } from "../../components/time/useQuickAddShortcuts";
import { CompanionHeader } from "../../components/companion/CompanionHeader";
import { CompanionFooter } from "../../components/companion/CompanionFooter";
import { CompanionNotice } from "../../components/companion/CompanionNotice";
import { IdlePrompt } from "../../components/companion/IdlePrompt";
import { NotificationWarning } from "../../components/companion/NotificationWarning";
import { SettingsPanel } from "../../components/companion/SettingsPanel";
import { SyncIssuesBanner } from "../../components/companion/SyncIssuesBanner";
import { CompanionUpdateFooter } from "../../components/companion/update/CompanionUpdateFooter";
import { CompanionUpdateSettings } from "../../components/companion/update/CompanionUpdateSettings";
import { signOut } from "../../lib/api/auth";
import { isAndroidUserAgent } from "../../lib/companion/androidBack";
import { runningTimerLabel } from "../../lib/companion/hostEvents";
import { useAndroidBack } from "../../lib/companion/useAndroidBack";
import { useCompanionHost } from "../../lib/companion/useCompanionHost";
import { useOutbox } from "../../lib/companion/useOutbox";
import { useStopRequests } from "../../lib/companion/useStopRequests";
import { useTimerNotification } from "../../lib/companion/useTimerNotification";
import { isDesktopHost } from "../../lib/host/bridge";
import { useOrgFeatures } from "../../lib/org/OrgFeatureProvider";
import { useSession } from "../../lib/session/useSession";
import { currentSurface } from "../../lib/surface";
import { stopTimer } from "../../lib/time/api";
import { timerLimitNotice } from "../../lib/time/timerLimit";
import type { Favourite } from "../../lib/time/model";
import { buildQuickAddChips, type QuickAddChip } from "../../lib/time/quickAdd";
import NotYetAvailablePage from "../../app/NotYetAvailablePage";
import { FavouritesCard } from "./track/FavouritesCard";
import { ReviewCard } from "./track/ReviewCard";
import { RunningTimerCard } from "./track/RunningTimerCard";
import { discardIdleTime, startFavouriteTimer, startTimerFromEntry } from "./track/timerWrites";
import { useCompanionData } from "./track/useCompanionData";
import { useCompanionFrame } from "./track/useCompanionFrame";
import { useDisplayedFavourites } from "./track/useDisplayedFavourites";
import { useIdlePrompt } from "./track/useIdlePrompt";
import { useCompanionWrites } from "./track/useCompanionWrites";
import "./track.css";

const DISCARD_FALLBACK = "Failed to discard idle time";

function isCompactRequest(value: string | null): boolean {
  return value === "1" || value === "true";
}

export default function TrackPage() {
  const [params] = useSearchParams();
  if (!isDesktopHost() && !isCompactRequest(params.get("compact"))) return <NotYetAvailablePage title="Track time" />;
  return <CompanionView />;
}

function CompanionView() {
  const capabilities = currentSurface();
  const session = useSession();
  const features = useOrgFeatures();
  const navigate = useNavigate();
  const data = useCompanionData(session?.user.id);
  const { loaded, favourites, running, catalogue, reload } = data;
  const pet = useRef<PetWidgetHandle>(null);
  const refreshPet = useCallback(() => pet.current?.refresh(), []);
  const writes = useCompanionWrites(reload, refreshPet);
  const { busy, act } = writes;
  const { storedIds, setStoredIds, shown, putFirst } = useDisplayedFavourites(favourites, reload);
  const [managerOpen, setManagerOpen] = useState(false);
  const [formOpen, setFormOpen] = useState(false);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);
  const idle = useIdlePrompt(running?.id);
  const outbox = useOutbox();

  useCompanionFrame(capabilities);

  const chips = useMemo(
    () =>
      buildQuickAddChips(shown, []).filter(
        (chip) => !running || chip.projectId !== running.projectId || chip.taskId !== running.taskId || (chip.phaseId ?? null) !== (running.phaseId ?? null),
      ),
    [shown, running],
  );

  const startFavourite = (favourite: Favourite) => void act(() => startFavouriteTimer(favourite));
  const stopRunning = useCallback(
    () =>
      act(async () => {
        const stopped = await stopTimer();
        setNotice(timerLimitNotice(stopped));
      }),
    [act],
  );
  const stop = () => void stopRunning();
  const startChip = (chip: QuickAddChip) => {
    const favourite = shown.find((f) => f.id === chip.favouriteId);
    if (!busy && favourite) startFavourite(favourite);
  };
  useQuickAddShortcuts(chips, loaded && !busy && !managerOpen && !formOpen, startChip);

  const runningNames = running ? data.names(running) : undefined;
  const runningLabel = runningNames ? runningTimerLabel(runningNames.projectName, runningNames.phaseName, runningNames.activityName) : null;

  useCompanionHost(
    capabilities.surface,
    { loaded, running: running ? { id: running.id, startedAt: running.timerStartedAt ?? null } : null, label: runningLabel, displayed: shown },
    { stopTimer: stop, startFavourite, setIdleSeconds: idle.offer },
  );

  const notification = useTimerNotification(
    capabilities.mobileTimerNotifications,
    loaded,
    running ? { label: runningLabel, timerStartedAt: running.timerStartedAt } : null,
  );
  useStopRequests(capabilities.surface === "mobile-app", loaded, !!running, stopRunning);
  useAndroidBack(
    capabilities.surface === "mobile-app" && isAndroidUserAgent(navigator.userAgent),
    { settingsOpen, favouritesOpen: managerOpen, entryFormOpen: formOpen },
    { closeSettings: () => setSettingsOpen(false), closeFavourites: () => setManagerOpen(false), closeEntryForm: () => setFormOpen(false) },
  );

  const discardIdle = async (seconds: number) => {
    if (!running) return;
    const discarded = act(async () => {
      const stopped = await discardIdleTime(seconds);
      setNotice(timerLimitNotice(stopped));
    }, DISCARD_FALLBACK);
    if (await discarded) idle.dismiss();
  };

  const error = writes.error ?? data.loadError;
  return (
    <main className="track-companion" aria-label="Track time">
      <CompanionHeader capabilities={capabilities} recording={!!running} onOpenSettings={() => setSettingsOpen(true)} />
      <CompanionNotice notice={notice} onDismiss={() => setNotice(null)} />
      {settingsOpen ? (
        <SettingsPanel
          capabilities={capabilities}
          updateControls={<CompanionUpdateSettings />}
          onClose={() => setSettingsOpen(false)}
          onSignOut={() => void signOut().then(() => navigate("/login"))}
        />
      ) : !loaded ? (
        <Skeleton rows={3} />
      ) : (
        <>
          {error && (
            <Banner
              variant="danger"
              onDismiss={() => {
                writes.dismissError();
                data.dismissLoadError();
              }}
            >
              {error}
            </Banner>
          )}
          <SyncIssuesBanner issues={outbox.issues} onDismiss={outbox.dismissIssues} />
          <NotificationWarning warning={notification.warning} onRetry={notification.retry} onDismiss={notification.dismiss} />
          {running && idle.idleSeconds !== null && (
            <IdlePrompt
              idleSeconds={idle.idleSeconds}
              discarding={busy}
              onKeep={idle.dismiss}
              onDiscard={() => void discardIdle(idle.idleSeconds ?? 0)}
            />
          )}
          {features.enabled("companion_pet") && <PetWidget ref={pet} size="companion" timerRunning={!!running} />}
          {running && runningNames && (
            <RunningTimerCard key={running.id} running={running} names={runningNames} busy={busy} onStop={stop} onSaved={() => void reload().catch(() => {})} />
          )}
          <FavouritesCard
            surface={capabilities.surface}
            favourites={favourites}
            shown={shown}
            running={running}
            catalogue={catalogue}
            anchor={data.anchor}
            busy={busy}
            formOpen={formOpen}
            onFormOpen={setFormOpen}
            onStart={startFavourite}
            onManage={() => setManagerOpen(true)}
            submit={writes.submit}
            onFavouriteSaved={putFirst}
          />
          <ReviewCard
            range={data.range}
            anchor={data.anchor}
            entries={data.reviewEntries}
            running={running}
            names={data.names}
            lockOf={data.lockOf}
            busy={busy}
            onRange={data.setRange}
            onAnchor={data.setAnchor}
            onStartFrom={(entry) => void act(() => startTimerFromEntry(entry))}
            onStop={stop}
            onChanged={() => void reload().catch(() => {})}
          />
          <DailyProgressCard />
        </>
      )}
      <CompanionFooter capabilities={capabilities} sync={outbox} updateSlot={<CompanionUpdateFooter />} />
      {managerOpen && (
        <DisplayedFavouritesDialog
          favourites={favourites}
          storedIds={storedIds}
          onChange={setStoredIds}
          onAddFavourite={() => {
            setManagerOpen(false);
            setFormOpen(true);
          }}
          onClose={() => setManagerOpen(false)}
        />
      )}
    </main>
  );
}

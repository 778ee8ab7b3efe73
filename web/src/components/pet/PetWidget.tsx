import { useEffect, useImperativeHandle, useRef, useState, type KeyboardEvent, type ReactNode, type Ref } from "react";
import { useOrgFeatures } from "../../lib/org/OrgFeatureProvider";
import { useOrgSettings } from "../../lib/org/useOrgSettings";
import { putGamePrefs } from "../../lib/time/api";
import { PET_SPECIES } from "../../lib/time/model";
import { TargetBars } from "../time/TargetBars";
import { PetSetupCard } from "./PetSetupCard";
import { petPictureUrl } from "./petPictures";
import { MOOD_WORDS, moodFor, patLabel, patReaction, streakText } from "./petRules";
import { usePetCompanion } from "./usePetCompanion";
import "./pet.css";

export type PetWidgetSize = "full" | "companion" | "compact";

export interface PetWidgetHandle {
  refresh: () => void;
}

interface Props {
  size: PetWidgetSize;
  timerRunning?: boolean;
  allowReenable?: boolean;
  allowChange?: boolean;
  ref?: Ref<PetWidgetHandle>;
  /** The hour used for the mood; the local hour when not given. */
  hour?: number;
  /**
   * Shown instead of nothing when the companion cannot appear for this
   * person: the organisation's companion is off or no targets are set.
   */
  unavailableNote?: ReactNode;
}

const REACTION_MS = 800;

/** The desk companion: a pet whose mood follows today's progress against the person's targets. */
export function PetWidget({ size, timerRunning = false, allowReenable = false, allowChange = true, ref, hour, unavailableNote }: Props) {
  const features = useOrgFeatures();
  const featureOn = features.enabled("companion_pet");
  const { settings } = useOrgSettings();
  const { progress, prefs, setPrefs, refresh } = usePetCompanion(featureOn, timerRunning);
  useImperativeHandle(ref, () => ({ refresh }), [refresh]);

  const [changing, setChanging] = useState(false);
  const [pats, setPats] = useState(0);
  const [reaction, setReaction] = useState<string | null>(null);
  const [wiggle, setWiggle] = useState(0);
  const [showError, setShowError] = useState<string | null>(null);
  const [showing, setShowing] = useState(false);
  const reactionTimer = useRef<number | undefined>(undefined);
  useEffect(() => () => window.clearTimeout(reactionTimer.current), []);

  if (!featureOn) return null;
  const companionOff = settings?.gamificationEnabled === false || (progress !== undefined && !progress.gamificationEnabled);
  if (companionOff || (progress !== undefined && !progress.hasManualTargets)) {
    return unavailableNote ? <p className="pet-widget__unavailable">{unavailableNote}</p> : null;
  }
  if (!progress) return null;
  if (prefs === undefined) return null;

  const full = size === "full";
  const changeable = full && allowChange;

  if (prefs === null) {
    return changeable ? (
      <section className="pet-widget pet-widget--full" aria-label="Desk companion">
        <PetSetupCard mode="setup" onSaved={setPrefs} />
      </section>
    ) : null;
  }

  if (!prefs.enabled) {
    if (!(changeable && allowReenable)) return null;
    const showAgain = async () => {
      setShowing(true);
      setShowError(null);
      try {
        setPrefs(await putGamePrefs({ enabled: true }));
      } catch (e) {
        setShowError(e instanceof Error && e.message ? e.message : "Could not save your preference");
      } finally {
        setShowing(false);
      }
    };
    return (
      <section className="pet-widget pet-widget--hidden" aria-label="Desk companion">
        <button type="button" className="button button--secondary" disabled={showing} onClick={() => void showAgain()}>
          Show my pet
        </button>
        {showError && <p role="alert">{showError}</p>}
      </section>
    );
  }

  const species = PET_SPECIES.find((s) => s.id === prefs.petType) ?? PET_SPECIES[0];
  const name = prefs.petName?.trim() || species.defaultName;

  if (changing && changeable) {
    return (
      <section className="pet-widget pet-widget--full" aria-label="Desk companion">
        <PetSetupCard
          mode="change"
          initialSpecies={species.id}
          initialName={name}
          canHide
          onSaved={(next) => {
            setPrefs(next);
            setChanging(false);
          }}
          onCancel={() => setChanging(false)}
        />
      </section>
    );
  }

  const mood = moodFor(progress, hour ?? new Date().getHours());
  const moodWord = MOOD_WORDS[mood];

  if (!full) {
    return (
      <section className={`pet-widget pet-widget--${size}`} aria-label="Desk companion">
        <img className={`pet-widget__picture pet-widget__picture--${mood}`} src={petPictureUrl(species.id, mood, "compact")} alt={`Pet is ${moodWord}`} width={40} height={40} />
        <TargetBars progress={progress} />
      </section>
    );
  }

  const pat = () => {
    const count = pats + 1;
    setPats(count);
    setReaction(patReaction(count));
    setWiggle((w) => w + 1);
    window.clearTimeout(reactionTimer.current);
    reactionTimer.current = window.setTimeout(() => setReaction(null), REACTION_MS);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLButtonElement>) => {
    // Buttons click on Enter and Space by themselves; only a held key repeats.
    if (event.repeat && (event.key === "Enter" || event.key === " ")) event.preventDefault();
  };
  const streak = streakText(progress.currentStreakDays);

  return (
    <section className="pet-widget pet-widget--full" aria-label="Desk companion">
      <button
        type="button"
        className="pet-widget__pat"
        aria-label={patLabel(name, mood, progress.totalFraction)}
        onClick={pat}
        onKeyDown={onKeyDown}
      >
        <img
          key={wiggle}
          className={`pet-widget__picture pet-widget__picture--${mood}${wiggle > 0 ? " pet-widget__picture--wiggle" : ""}`}
          src={petPictureUrl(species.id, mood, "full")}
          alt={`Pet is ${moodWord}`}
          width={160}
          height={160}
        />
      </button>
      <p className="pet-widget__reaction" aria-live="polite">
        {reaction ?? ""}
      </p>
      <div className="pet-widget__identity">
        <span className="pet-widget__name">{name}</span>
        {changeable && (
          <button type="button" className="pet-widget__change" aria-label={`Change companion (currently ${name})`} onClick={() => setChanging(true)}>
            Change
          </button>
        )}
      </div>
      {streak && <p className="pet-widget__streak">{streak}</p>}
      <TargetBars progress={progress} />
    </section>
  );
}

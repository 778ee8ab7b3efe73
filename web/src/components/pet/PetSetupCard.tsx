import { useId, useState, type FormEvent } from "react";
import { putGamePrefs } from "../../lib/time/api";
import { PET_SPECIES, type GamePrefs, type PetSpecies } from "../../lib/time/model";
import { petPictureUrl } from "./petPictures";

interface Props {
  mode: "setup" | "change";
  initialSpecies?: string | null;
  initialName?: string | null;
  /** Change mode only: offer "Hide my pet". */
  canHide?: boolean;
  onSaved: (prefs: GamePrefs) => void;
  onCancel?: () => void;
}

function speciesOf(id: string | null | undefined): (typeof PET_SPECIES)[number] {
  return PET_SPECIES.find((s) => s.id === id) ?? PET_SPECIES[0];
}

function failureText(error: unknown, fallback: string): string {
  return error instanceof Error && error.message ? error.message : fallback;
}

export function PetSetupCard({ mode, initialSpecies, initialName, canHide = false, onSaved, onCancel }: Props) {
  const [species, setSpecies] = useState<PetSpecies>(speciesOf(initialSpecies).id);
  const [name, setName] = useState(initialName ?? speciesOf(initialSpecies).defaultName);
  const [busy, setBusy] = useState<null | "save" | "decline" | "hide">(null);
  const [error, setError] = useState<string | null>(null);
  const titleId = useId();
  const nameId = useId();

  const run = async (kind: "save" | "decline" | "hide", fallback: string) => {
    setBusy(kind);
    setError(null);
    try {
      const trimmed = name.trim();
      const update =
        kind === "decline" || kind === "hide"
          ? { enabled: false }
          : mode === "setup"
            ? { pet_type: species, pet_name: trimmed, visibility: "private" as const }
            : { pet_type: species, pet_name: trimmed };
      onSaved(await putGamePrefs(update));
    } catch (e) {
      setError(failureText(e, fallback));
    } finally {
      setBusy(null);
    }
  };

  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    if (name.trim() === "") {
      setError("Enter a name for your pet");
      return;
    }
    void run("save", "Could not save your pet");
  };

  return (
    <form className="pet-setup" aria-labelledby={titleId} onSubmit={onSubmit}>
      <h3 id={titleId} className="pet-setup__title">
        {mode === "setup" ? "Meet your desk companion" : "Change your companion"}
      </h3>
      <p className="pet-setup__text">Pick a companion and give it a name — it&apos;ll reflect your daily progress.</p>
      <div className="pet-setup__gallery" role="group" aria-label="Choose a pet">
        {PET_SPECIES.map((option) => (
          <button
            key={option.id}
            type="button"
            className={`pet-setup__option${option.id === species ? " pet-setup__option--selected" : ""}`}
            aria-pressed={option.id === species}
            onClick={() => {
              if (option.id !== species) {
                setSpecies(option.id);
                setName(option.defaultName);
              }
            }}
          >
            <img src={petPictureUrl(option.id, "content", "compact")} alt="" width={40} height={40} />
            <span className="pet-setup__option-name">{option.defaultName}</span>
            <span className="pet-setup__option-label">{option.label}</span>
          </button>
        ))}
      </div>
      <div className="field">
        <label className="field__label" htmlFor={nameId}>
          Name
        </label>
        <input id={nameId} className="field__control" maxLength={40} value={name} onChange={(e) => setName(e.target.value)} />
      </div>
      {error && (
        <p className="pet-setup__error" role="alert">
          {error}
        </p>
      )}
      <div className="pet-setup__actions">
        <button type="submit" className="button button--primary" disabled={busy !== null}>
          {busy === "save" ? "Saving…" : "Save"}
        </button>
        {mode === "setup" ? (
          <button type="button" className="button button--ghost" disabled={busy !== null} onClick={() => void run("decline", "Could not save your preference")}>
            No thanks
          </button>
        ) : (
          <>
            <button type="button" className="button button--ghost" disabled={busy !== null} onClick={onCancel}>
              Cancel
            </button>
            {canHide && (
              <button type="button" className="button button--ghost" disabled={busy !== null} onClick={() => void run("hide", "Could not hide your pet")}>
                Hide my pet
              </button>
            )}
          </>
        )}
      </div>
    </form>
  );
}

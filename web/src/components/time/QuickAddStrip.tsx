import { Settings, Star } from "lucide-react";
import { chipNames, type QuickAddChip } from "../../lib/time/quickAdd";
import "./time.css";

interface Props {
  chips: readonly QuickAddChip[];
  onSelect: (chip: QuickAddChip) => void;
  onSaveFavourite?: () => void;
  saveDisabled?: boolean;
  onManageFavourites?: () => void;
  /** The save pill's text, e.g. while a save is in flight. */
  saveLabel?: string;
}

/** Favourites and recents as numbered pills; keys 1–9 come from useQuickAddShortcuts. */
export function QuickAddStrip({ chips, onSelect, onSaveFavourite, saveDisabled = false, onManageFavourites, saveLabel = "Save as favourite" }: Props) {
  if (chips.length === 0 && !onSaveFavourite) return null;
  const hasFavourite = chips.some((chip) => chip.source === "favourite");
  return (
    <div className="quick-add" role="group" aria-label="Quick add">
      {chips.map((chip) => {
        const names = chipNames(chip);
        return (
          <button
            key={chip.key}
            type="button"
            className="quick-add__chip"
            title={names}
            aria-label={names}
            aria-keyshortcuts={chip.ordinal ? String(chip.ordinal) : undefined}
            onClick={() => onSelect(chip)}
          >
            {chip.source === "favourite" && <Star className="quick-add__star" size={14} aria-hidden="true" fill="currentColor" />}
            <span className="quick-add__name">{names}</span>
            {chip.ordinal !== null && (
              <span className="quick-add__ordinal" aria-hidden="true">
                {chip.ordinal}
              </span>
            )}
          </button>
        );
      })}
      {onSaveFavourite && (
        <button
          type="button"
          className="quick-add__chip quick-add__chip--save"
          aria-label="Save current selection as a favourite"
          disabled={saveDisabled}
          onClick={onSaveFavourite}
        >
          {saveLabel}
        </button>
      )}
      {onManageFavourites && hasFavourite && (
        <button type="button" className="quick-add__manage" aria-label="Manage favourites" title="Manage favourites" onClick={onManageFavourites}>
          <Settings size={16} aria-hidden="true" />
        </button>
      )}
    </div>
  );
}

import { X } from "lucide-react";
import { useState } from "react";
import { Modal } from "../Modal";
import type { Favourite } from "../../lib/time/model";
import { effectiveDisplayedIds, favouriteDescription, MAX_DISPLAYED, toggleDisplayedId, writeDisplayedIds } from "../../lib/time/quickAdd";
import "./time.css";

interface Props {
  favourites: readonly Favourite[];
  /** The stored ids, or undefined when this installation has chosen none. */
  storedIds: readonly string[] | undefined;
  onChange: (ids: string[]) => void;
  onAddFavourite: () => void;
  onClose: () => void;
}

/** Which (up to three) favourites this installation shows. */
export function DisplayedFavouritesDialog({ favourites, storedIds, onChange, onAddFavourite, onClose }: Props) {
  const [ids, setIds] = useState(() => effectiveDisplayedIds(favourites, storedIds));
  const full = ids.length >= MAX_DISPLAYED;

  const toggle = (id: string, ticked: boolean) => {
    const next = writeDisplayedIds(toggleDisplayedId(ids, id, ticked));
    setIds(next);
    onChange(next);
  };

  return (
    <Modal title="Displayed favourites" description="Select up to three on this installation." onClose={onClose} className="favourite-dialog">
      <button type="button" className="dialog__close" aria-label="Close favourite manager" data-autofocus onClick={onClose}>
        <X size={18} aria-hidden="true" />
      </button>
      {favourites.length === 0 ? (
        <p className="dialog__body">No favourites are available yet. Add one on this device from Add time, then Save as favourite.</p>
      ) : (
        <ul className="favourite-list">
          {favourites.map((favourite) => {
            const ticked = ids.includes(favourite.id);
            return (
              <li key={favourite.id} className="favourite-row">
                <label className="favourite-row__check">
                  <input type="checkbox" checked={ticked} disabled={!ticked && full} onChange={(e) => toggle(favourite.id, e.target.checked)} />
                  <span className="favourite-row__text">
                    <span className="favourite-row__name">{favourite.label.trim() || favourite.projectName}</span>
                    <span className="favourite-row__detail">{favouriteDescription(favourite)}</span>
                  </span>
                </label>
              </li>
            );
          })}
        </ul>
      )}
      <div className="dialog__footer">
        <button type="button" className="button button--secondary" onClick={onAddFavourite}>
          Add favourite
        </button>
        <button type="button" className="button button--primary" onClick={onClose}>
          Done
        </button>
      </div>
    </Modal>
  );
}

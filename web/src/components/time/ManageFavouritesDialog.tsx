import { ArrowDown, ArrowUp, Pencil, Star, Trash2 } from "lucide-react";
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { Banner } from "../Banner";
import { Modal } from "../Modal";
import { removeFavourite, renameFavourite, reorderFavourites } from "../../lib/time/api";
import { joinNames } from "../../lib/time/entryRules";
import { favouriteDisplayName } from "../../lib/time/quickAdd";
import type { Favourite } from "../../lib/time/model";
import "./time.css";

interface Props {
  favourites: readonly Favourite[];
  onClose: () => void;
  /** Reloads the list after a change; the dialog shows what it is given. */
  onChanged: () => void | Promise<void>;
}

function errorText(error: unknown, fallback: string): string {
  return error instanceof Error && error.message ? error.message : fallback;
}

export function ManageFavouritesDialog({ favourites, onClose, onChanged }: Props) {
  // A reorder shows at once; the list given next replaces it.
  const [given, setGiven] = useState(favourites);
  const [order, setOrder] = useState<readonly Favourite[]>(favourites);
  if (given !== favourites) {
    setGiven(favourites);
    setOrder(favourites);
  }
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [renaming, setRenaming] = useState<{ id: string; text: string } | null>(null);
  const [confirmingRemove, setConfirmingRemove] = useState<string | null>(null);
  // When a rename ends its field goes away: focus goes back to that row's
  // rename button, so keys still reach the dialog.
  const renamedLast = useRef<string | null>(null);
  useEffect(() => {
    if (renaming) {
      renamedLast.current = renaming.id;
      return;
    }
    const id = renamedLast.current;
    if (!id) return;
    const button = document.querySelector<HTMLElement>(`[data-rename-for="${CSS.escape(id)}"]`);
    if (busy || !button) {
      // The row's buttons are disabled while the rename is saved: hold focus in the dialog.
      button?.closest<HTMLElement>("[role=dialog]")?.focus();
      if (!button) renamedLast.current = null;
      return;
    }
    renamedLast.current = null;
    button.focus();
  }, [renaming, busy]);

  const move = async (index: number, step: -1 | 1) => {
    const previous = order;
    const next = [...order];
    [next[index], next[index + step]] = [next[index + step]!, next[index]!];
    setOrder(next);
    setBusy(true);
    setError(null);
    try {
      await reorderFavourites(next.map((f) => f.id));
      await onChanged();
    } catch {
      setOrder(previous);
      setError("Failed to reorder favourites");
    } finally {
      setBusy(false);
    }
  };

  const commitRename = async (favourite: Favourite) => {
    if (!renaming || renaming.id !== favourite.id) return;
    const text = renaming.text.trim();
    setRenaming(null);
    if (text === favourite.label.trim()) return;
    setBusy(true);
    setError(null);
    try {
      await renameFavourite(favourite.id, text);
      await onChanged();
    } catch (e) {
      setError(errorText(e, "Failed to rename favourite"));
    } finally {
      setBusy(false);
    }
  };

  const remove = async (favourite: Favourite) => {
    setBusy(true);
    setError(null);
    try {
      await removeFavourite(favourite.id);
      setConfirmingRemove(null);
      await onChanged();
    } catch (e) {
      setError(errorText(e, "Failed to remove favourite"));
    } finally {
      setBusy(false);
    }
  };

  const onRenameKey = (event: KeyboardEvent<HTMLInputElement>, favourite: Favourite) => {
    if (event.key === "Enter") {
      event.preventDefault();
      void commitRename(favourite);
    }
  };

  // Escape during a rename ends the rename only; the dialog stays open.
  const endRenameOnEscape = () => {
    if (renaming === null) return false;
    setRenaming(null);
    return true;
  };

  return (
    <Modal title="Manage favourites" onClose={onClose} onEscape={endRenameOnEscape} className="favourite-dialog">
      {error && (
        <Banner variant="danger" onDismiss={() => setError(null)}>
          {error}
        </Banner>
      )}
      {order.length === 0 ? (
        <p className="dialog__body">No favourites yet — use &quot;Save as favourite&quot; to add one.</p>
      ) : (
        <ul className="favourite-list">
          {order.map((favourite, index) => {
            const name = favouriteDisplayName(favourite);
            const names = joinNames(favourite.projectName, favourite.phaseName, favourite.taskName);
            const isRenaming = renaming?.id === favourite.id;
            return (
              <li key={favourite.id} className="favourite-row">
                <Star className="quick-add__star" size={14} aria-hidden="true" fill="currentColor" />
                <div className="favourite-row__text">
                  {isRenaming ? (
                    <input
                      className="field__control"
                      aria-label={`Rename favourite "${name}"`}
                      value={renaming.text}
                      autoFocus
                      onChange={(e) => setRenaming({ id: favourite.id, text: e.target.value })}
                      onKeyDown={(e) => onRenameKey(e, favourite)}
                      onBlur={(e) => {
                        // Moving to "Cancel rename" must not save first.
                        if ((e.relatedTarget as HTMLElement | null)?.dataset.renameCancel === favourite.id) return;
                        void commitRename(favourite);
                      }}
                    />
                  ) : (
                    <span className="favourite-row__name">{name}</span>
                  )}
                  {names !== name && <span className="favourite-row__detail">{names}</span>}
                </div>
                <div className="favourite-row__actions">
                  {isRenaming ? (
                    <>
                      <button type="button" className="button button--primary" onMouseDown={(e) => e.preventDefault()} onClick={() => void commitRename(favourite)}>
                        Save name
                      </button>
                      <button type="button" className="button button--ghost" data-rename-cancel={favourite.id} onClick={() => setRenaming(null)}>
                        Cancel rename
                      </button>
                    </>
                  ) : confirmingRemove === favourite.id ? (
                    <>
                      <span>Remove?</span>
                      <button type="button" className="button button--danger" disabled={busy} onClick={() => void remove(favourite)}>
                        {busy ? "Removing…" : "Remove"}
                      </button>
                      <button type="button" className="button button--ghost" disabled={busy} onClick={() => setConfirmingRemove(null)}>
                        Cancel
                      </button>
                    </>
                  ) : (
                    <>
                      <button type="button" className="favourite-row__icon-button" aria-label="Move up" title="Move up" disabled={busy || index === 0} onClick={() => void move(index, -1)}>
                        <ArrowUp size={16} aria-hidden="true" />
                      </button>
                      <button
                        type="button"
                        className="favourite-row__icon-button"
                        aria-label="Move down"
                        title="Move down"
                        disabled={busy || index === order.length - 1}
                        onClick={() => void move(index, 1)}
                      >
                        <ArrowDown size={16} aria-hidden="true" />
                      </button>
                      <button
                        type="button"
                        className="favourite-row__icon-button"
                        aria-label={`Rename "${name}"`}
                        title="Rename"
                        data-rename-for={favourite.id}
                        disabled={busy}
                        onClick={() => setRenaming({ id: favourite.id, text: favourite.label })}
                      >
                        <Pencil size={16} aria-hidden="true" />
                      </button>
                      <button
                        type="button"
                        className="favourite-row__icon-button"
                        aria-label={`Remove "${name}"`}
                        title="Remove"
                        disabled={busy}
                        onClick={() => setConfirmingRemove(favourite.id)}
                      >
                        <Trash2 size={16} aria-hidden="true" />
                      </button>
                    </>
                  )}
                </div>
              </li>
            );
          })}
        </ul>
      )}
      <div className="dialog__footer">
        <button type="button" className="button button--secondary" data-autofocus onClick={onClose}>
          Close
        </button>
      </div>
    </Modal>
  );
}

// The favourites card: the displayed favourites to start, the way to the
// displayed-favourites manager, and the "Add time" form.
import { Star } from "lucide-react";
import { useEffect, useRef } from "react";
import type { Surface } from "../../../lib/surface";
import type { Favourite, TimeEntry } from "../../../lib/time/model";
import { EntryForm } from "./EntryForm";
import { FavouriteRows } from "./FavouriteRows";
import type { Catalogue } from "./useCompanionData";

interface Props {
  surface: Surface;
  favourites: readonly Favourite[];
  shown: readonly Favourite[];
  running: TimeEntry | undefined;
  catalogue: Catalogue | null;
  anchor: string;
  busy: boolean;
  formOpen: boolean;
  onFormOpen: (open: boolean) => void;
  onStart: (favourite: Favourite) => void;
  onManage: () => void;
  submit: (action: () => Promise<unknown>, fallback: string) => Promise<string | null | undefined>;
  onFavouriteSaved: (favourite: Favourite) => Promise<void>;
}

export function FavouritesCard(props: Props) {
  const { surface, favourites, shown, running, catalogue, anchor, busy, formOpen, onFormOpen } = props;
  const toggle = useRef<HTMLButtonElement>(null);
  const recording = !!running;

  // With nothing running and no form open, adding time is the likely next step.
  useEffect(() => {
    if (!recording && !formOpen) toggle.current?.focus();
  }, [recording, formOpen]);

  return (
    <section className="track-companion__card" aria-labelledby="track-favourites-title">
      <h2 id="track-favourites-title" className="track-companion__eyebrow">
        <Star size={14} aria-hidden="true" /> Favourites
      </h2>
      {favourites.length === 0 ? (
        <p className="track-companion__empty">No favourites yet. Use Add time, then Save as favourite.</p>
      ) : shown.length === 0 ? (
        <p className="track-companion__empty">No favourites selected for this installation.</p>
      ) : (
        <FavouriteRows favourites={shown} running={running} busy={busy} onStart={props.onStart} />
      )}
      <div className="track-companion__actions">
        <button type="button" className="button button--secondary" onClick={props.onManage}>
          Manage favourites
        </button>
        <button ref={toggle} type="button" className="button button--secondary" aria-expanded={formOpen} onClick={() => onFormOpen(!formOpen)}>
          {formOpen ? "Close entry form" : "Add time"}
        </button>
      </div>
      {formOpen && catalogue && (
        <EntryForm
          surface={surface}
          catalogue={catalogue}
          favouriteProjectIds={shown.map((f) => f.projectId)}
          date={anchor}
          busy={busy}
          submit={props.submit}
          onFavouriteSaved={props.onFavouriteSaved}
          onClose={() => onFormOpen(false)}
        />
      )}
    </section>
  );
}

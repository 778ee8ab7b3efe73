// The displayed favourites, each startable with one click.
import { Play } from "lucide-react";
import { joinNames, projectColourClass } from "../../../lib/time/entryRules";
import type { Favourite, TimeEntry } from "../../../lib/time/model";
import { favouriteDescription } from "../../../lib/time/quickAdd";

interface Props {
  favourites: readonly Favourite[];
  running: TimeEntry | undefined;
  busy: boolean;
  onStart: (favourite: Favourite) => void;
}

function matchesRunning(f: Favourite, running: TimeEntry | undefined): boolean {
  return !!running && f.projectId === running.projectId && f.taskId === running.taskId && (f.phaseId ?? null) === (running.phaseId ?? null);
}

export function FavouriteRows({ favourites, running, busy, onStart }: Props) {
  return (
    <ul className="track-favourites">
      {favourites.map((f) => {
        const label = f.label.trim() || joinNames(f.projectName, f.phaseName, f.taskName);
        return (
          <li key={f.id} className="track-favourites__row">
            <span className={`track-favourites__dot ${projectColourClass(f.projectId)}`} aria-hidden="true" />
            <div className="track-review__main">
              <span className="track-review__title">{label}</span>
              <span className="track-review__meta">{favouriteDescription(f)}</span>
            </div>
            {matchesRunning(f, running) ? null : f.unavailableReason ? (
              <button type="button" className="button button--secondary" disabled title={f.unavailableReason}>
                Unavailable
              </button>
            ) : (
              <button
                type="button"
                className="button button--secondary"
                aria-label={`Start favourite: ${f.label.trim() || f.projectName}`}
                disabled={busy}
                onClick={() => onStart(f)}
              >
                <Play size={14} aria-hidden="true" /> Start
              </button>
            )}
          </li>
        );
      })}
    </ul>
  );
}

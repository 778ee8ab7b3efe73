// Which favourites this installation shows (at most three, chosen in the
// manager), and where a favourite saved from the entry form goes: first, in
// the person's list and on display.
import { useMemo, useState } from "react";
import { reorderFavourites } from "../../../lib/time/api";
import type { Favourite } from "../../../lib/time/model";
import { displayedFavourites, readDisplayedIds, withNewFavouriteFirst, writeDisplayedIds } from "../../../lib/time/quickAdd";

export function useDisplayedFavourites(favourites: readonly Favourite[], reload: () => Promise<void>) {
  const [storedIds, setStoredIds] = useState(readDisplayedIds);
  const shown = useMemo(() => displayedFavourites(favourites, storedIds), [favourites, storedIds]);

  const putFirst = async (favourite: Favourite) => {
    setStoredIds(writeDisplayedIds(withNewFavouriteFirst(storedIds ?? shown.map((f) => f.id), favourite.id)));
    // The favourite itself is saved; a failed reorder only leaves it where the Service put it.
    await reorderFavourites(withNewFavouriteFirst(favourites.map((f) => f.id), favourite.id)).catch(() => {});
    await reload().catch(() => {});
  };

  return { storedIds, setStoredIds, shown, putFirst };
}

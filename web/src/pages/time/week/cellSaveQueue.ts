// Saves of one week cell run one after another: each plans its writes from
// the entries the previous save left behind, so typing into a cell whose
// save is still running cannot add the two values together.

export interface CellSaveQueue {
  /**
   * Runs `save` once every earlier save of `key` has settled. `save` is told
   * whether it had to wait for another (the loaded entries are then stale).
   * Resolves true when no later save of `key` was queued meanwhile.
   */
  run(key: string, save: (waited: boolean) => Promise<void>): Promise<boolean>;
}

export function createCellSaveQueue(): CellSaveQueue {
  const tails = new Map<string, Promise<void>>();
  return {
    run(key, save) {
      const previous = tails.get(key);
      // A failed save must not stop the ones queued behind it.
      const tail = (previous ?? Promise.resolve()).then(() => save(previous !== undefined)).catch(() => {});
      tails.set(key, tail);
      return tail.then(() => {
        const last = tails.get(key) === tail;
        if (last) tails.delete(key);
        return last;
      });
    },
  };
}

import { useCallback, useState } from "react";
import { useSession } from "../session/useSession";
import { readLocalJson, writeLocal } from "../storage/localStore";

export type FilterValidator<T> = (value: unknown) => value is T;

export const isString: FilterValidator<string> = (value): value is string => typeof value === "string";

/** A validator for a string that must be one of the given choices. */
export function oneOf<T extends string>(choices: readonly T[]): FilterValidator<T> {
  return (value): value is T => typeof value === "string" && (choices as readonly string[]).includes(value);
}

export function persistedFilterKey(orgId: string | undefined, userId: string | undefined, name: string): string {
  return `ov_filter:${orgId ?? "no-org"}:${userId ?? "anonymous"}:${name}`;
}

function readFilter<T>(key: string, fallback: T, validate: FilterValidator<T>): T {
  const stored = readLocalJson(key);
  return validate(stored) ? stored : fallback;
}

/** A list filter remembered per organisation and user. */
export function usePersistedFilter<T>(name: string, fallback: T, validate: FilterValidator<T>): [T, (value: T) => void] {
  const session = useSession();
  const key = persistedFilterKey(session?.org.id, session?.user.id, name);
  const [state, setState] = useState(() => ({ key, value: readFilter(key, fallback, validate) }));

  const update = useCallback(
    (value: T) => {
      setState({ key, value });
      writeLocal(key, JSON.stringify(value));
    },
    [key],
  );
  // Another signed-in user or organisation reads its own stored value.
  return [state.key === key ? state.value : readFilter(key, fallback, validate), update];
}

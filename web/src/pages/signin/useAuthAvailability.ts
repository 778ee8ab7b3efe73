import { useEffect, useState } from "react";
import { DEFAULT_AUTH_AVAILABILITY, getAuthAvailability, type AuthAvailability } from "../../lib/api/auth";

export interface AvailabilityState {
  availability: AuthAvailability;
  loaded: boolean;
}

/** Which sign-in regions the Service offers; until it answers (or when it fails) the default: none. */
export function useAuthAvailability(): AvailabilityState {
  const [state, setState] = useState<AvailabilityState>({ availability: DEFAULT_AUTH_AVAILABILITY, loaded: false });
  useEffect(() => {
    let live = true;
    void getAuthAvailability().then((availability) => {
      if (live) setState({ availability, loaded: true });
    });
    return () => {
      live = false;
    };
  }, []);
  return state;
}

export function offersUs({ availability, loaded }: AvailabilityState): boolean {
  return loaded && availability.smartsheetRegions.includes("us");
}

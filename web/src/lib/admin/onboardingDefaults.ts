// The defaults step of the setup guide: what it suggests and what it accepts.
import { normalizeCurrencies } from "../format/currencies";
import type { TemplateImportResult } from "./onboardingApi";

const FALLBACK_ZONES = ["Australia/Adelaide", "Australia/Sydney", "Pacific/Auckland", "Europe/London", "America/New_York"];

type IntlWithZones = typeof Intl & { supportedValuesOf?: (key: "timeZone") => string[] };

export function platformZones(): string[] | undefined {
  try {
    const zones = (Intl as IntlWithZones).supportedValuesOf?.("timeZone");
    return zones && zones.length ? zones : undefined;
  } catch {
    return undefined;
  }
}

/** "UTC", the browser's zone and every zone the platform knows, sorted; a short list when it knows none. */
export function timezoneSuggestions(browserZone: string | undefined, zones: string[] | undefined): string[] {
  const known = zones ?? FALLBACK_ZONES;
  const all = new Set(["UTC", ...(browserZone ? [browserZone] : []), ...known]);
  return [...all].sort();
}

/**
 * The currencies the defaults step offers (none: the field is not shown)
 * and the one it starts on: the chosen code when offered, else the
 * organisation's default when offered, else the first.
 */
export function currencyChoice(
  featureOn: boolean,
  activeCurrencies: readonly unknown[],
  defaultCurrency: string | undefined,
  chosen?: string,
): { offered: string[]; selected: string | undefined } {
  const offered = featureOn ? normalizeCurrencies(activeCurrencies) : [];
  if (offered.length === 0) return { offered, selected: undefined };
  const pick = [chosen, defaultCurrency].map((code) => code?.trim().toUpperCase()).find((code) => code && offered.includes(code));
  return { offered, selected: pick ?? offered[0] };
}

export const CAPACITY_ERROR = "Weekly capacity must be between 1 and 168 hours.";

/** Weekly capacity typed in hours, as the seconds sent; undefined when outside 1–168 or not a number. */
export function capacitySeconds(hours: string): number | undefined {
  if (hours.trim() === "") return undefined;
  const value = Number(hours);
  if (!Number.isFinite(value) || value < 1 || value > 168) return undefined;
  return Math.round(value * 3600);
}

/** "We added 3 records to Acme and found 1 already in place." */
export function importSummary(result: TemplateImportResult, orgName: string): string {
  const added = result.projectsImported + result.usersImported;
  const existing = result.projectsExisting + result.usersExisting;
  const tail = existing > 0 ? ` and found ${existing} already in place.` : ".";
  return `We added ${added} record${added === 1 ? "" : "s"} to ${orgName}${tail}`;
}

import type { FeatureSettings } from "../lib/api/orgs";
import { FEATURE_CATALOGUE } from "../lib/org/featureCatalogue";

/** A feature settings reply in which the listed switches are off and everything else on. */
export function featureSettings(off: string[] = []): FeatureSettings {
  const on = (key: string) => !off.includes(key);
  const inEffect = (key: string): boolean => {
    const feature = FEATURE_CATALOGUE.find((f) => f.key === key);
    return !!feature && on(key) && feature.dependsOn.every(inEffect);
  };
  return {
    definitions: FEATURE_CATALOGUE.map(({ key, label, category, description }) => ({ key, label, category, description })),
    states: Object.fromEntries(
      FEATURE_CATALOGUE.map((f) => [
        f.key,
        { enabled: inEffect(f.key), visible: true, orgEnabled: on(f.key), blockedBy: f.dependsOn.filter((d) => !inEffect(d)) },
      ]),
    ),
  };
}

export function orgSettings(overrides: Record<string, unknown> = {}) {
  return {
    name: "Lane & Co",
    timezone: "Australia/Sydney",
    weekStartDay: 1,
    defaultCurrency: "AUD",
    activeCurrencies: ["AUD"],
    currencyManagementEnabled: false,
    defaultCapacitySeconds: 144000,
    defaultHourlyRateMinor: null,
    timerMode: "timer",
    gamificationEnabled: false,
    onboardingCompletedAt: "2026-01-01T00:00:00Z",
    onboardingSkippedAt: null,
    ...overrides,
  };
}

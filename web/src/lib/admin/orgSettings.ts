// Rules of the organisation settings page: which sections a viewer gets,
// the commercial default, the currency list and proposal branding.
import type { OrgSettings, OrgSettingsPatch } from "../api/orgs";
import { normalizeCurrencies } from "../format/currencies";
import type { OrgRole } from "../types";
import { readRateMinor } from "./amounts";

export type FeatureCheck = (key: string) => boolean;

export interface SettingsViewer {
  admin: boolean;
  manager: boolean;
}

export function settingsViewer(role: OrgRole | undefined): SettingsViewer {
  return { admin: role === "admin", manager: role === "admin" || role === "manager" };
}

export const INTEGRATION_FEATURES = ["time_import", "smartsheet", "finance"] as const;

export type SettingsSectionId =
  | "organisation"
  | "commercial-defaults"
  | "workspace-features"
  | "time-structure"
  | "data-and-integrations"
  | "currencies"
  | "proposal-branding"
  | "daily-progress-companion"
  | "organisation-daily-targets";

export interface SettingsSection {
  id: SettingsSectionId;
  label: string;
}

/** The section links, in page order, that this viewer can use with these switches. */
export function settingsSections(viewer: SettingsViewer, enabled: FeatureCheck): SettingsSection[] {
  const sections: SettingsSection[] = [{ id: "organisation", label: "Organisation" }];
  if (viewer.admin) sections.push({ id: "commercial-defaults", label: "Commercial defaults" });
  if (viewer.manager) sections.push({ id: "time-structure", label: "Time structure" });
  if (viewer.manager && INTEGRATION_FEATURES.some(enabled)) sections.push({ id: "data-and-integrations", label: "Data and integrations" });
  if (viewer.admin) {
    if (enabled("currencies")) sections.push({ id: "currencies", label: "Currencies" });
    if (enabled("proposal_branding")) sections.push({ id: "proposal-branding", label: "Proposal branding" });
    if (enabled("companion_pet")) sections.push({ id: "daily-progress-companion", label: "Daily progress companion" });
    if (enabled("hours_targets")) sections.push({ id: "organisation-daily-targets", label: "Organisation daily targets" });
  }
  return sections;
}

/** "Manage organisation, … and …": what the header says this viewer can look after. */
export function settingsSubtitle(sections: readonly SettingsSection[]): string {
  const names = sections.map((s) => s.label.toLowerCase());
  const list = names.length <= 1 ? (names[0] ?? "") : `${names.slice(0, -1).join(", ")} and ${names[names.length - 1]}`;
  return `Manage ${list}.`;
}

const WEEKDAY_NAMES = ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"];

export function weekStartName(day: unknown): string {
  return typeof day === "number" && Number.isInteger(day) && day >= 1 && day <= 7 ? WEEKDAY_NAMES[day - 1]! : String(day ?? "");
}

export function defaultRatePatch(text: string): { patch: OrgSettingsPatch } | { error: string } {
  const rate = readRateMinor(text);
  if ("invalid" in rate) return { error: "Enter a non-negative hourly rate." };
  return { patch: { default_hourly_rate_minor: rate.value } };
}

export interface CurrencyDraft {
  codes: string[];
  defaultCode: string | undefined;
}

export function currencyDraftFrom(settings: Pick<OrgSettings, "activeCurrencies" | "defaultCurrency">): CurrencyDraft {
  const codes = normalizeCurrencies(settings.activeCurrencies);
  const defaultCode = codes.includes(settings.defaultCurrency) ? settings.defaultCurrency : codes[0];
  return { codes, defaultCode };
}

export function addCurrency(draft: CurrencyDraft, code: string): CurrencyDraft {
  const trimmed = code.trim().toUpperCase();
  if (trimmed === "" || draft.codes.includes(trimmed)) return draft;
  const codes = normalizeCurrencies([...draft.codes, trimmed]);
  if (!codes.includes(trimmed)) return draft;
  return { codes, defaultCode: draft.defaultCode ?? trimmed };
}

export function removeCurrency(draft: CurrencyDraft, code: string): CurrencyDraft {
  const codes = draft.codes.filter((c) => c !== code);
  return { codes, defaultCode: draft.defaultCode === code ? codes[0] : draft.defaultCode };
}

export function canSaveCurrencies(draft: CurrencyDraft): boolean {
  return draft.codes.length === 0 || (draft.defaultCode !== undefined && draft.codes.includes(draft.defaultCode));
}

export function currenciesBody(draft: CurrencyDraft): { currencies: string[]; defaultCurrency: string | null } {
  return { currencies: draft.codes, defaultCurrency: draft.codes.length === 0 ? null : (draft.defaultCode ?? null) };
}

export function currenciesSavedMessage(draft: CurrencyDraft): string {
  return draft.codes.length === 0
    ? "Currency options cleared. Currency will not be shown in organisation fields."
    : "Currency options saved.";
}

export const LOGO_TYPES = ["image/png", "image/jpeg", "image/webp"] as const;
export const MAX_LOGO_BYTES = 500_000;

/** Why a chosen logo file is refused, or undefined when it may be read. */
export function logoFileProblem(file: { type: string; size: number }): string | undefined {
  if (!(LOGO_TYPES as readonly string[]).includes(file.type)) return "Choose a PNG, JPEG, or WebP logo.";
  if (file.size > MAX_LOGO_BYTES) return "The logo must be 500 KB or smaller.";
  return undefined;
}

export interface BrandingForm {
  businessName: string;
  label: string;
  accentColor: string;
  logoDataUrl: string | null;
  email: string;
  phone: string;
  website: string;
  address: string;
  defaultTerms: string;
  footer: string;
}

export function brandingFormFrom(settings: OrgSettings): BrandingForm {
  return {
    businessName: settings.proposalBusinessName ?? "",
    label: settings.proposalLabel ?? "",
    accentColor: settings.proposalAccentColor ?? "#7C3AED",
    logoDataUrl: settings.proposalLogoDataUrl ?? null,
    email: settings.proposalEmail ?? "",
    phone: settings.proposalPhone ?? "",
    website: settings.proposalWebsite ?? "",
    address: settings.proposalAddress ?? "",
    defaultTerms: settings.proposalDefaultTerms ?? "",
    footer: settings.proposalFooter ?? "",
  };
}

function trimmedOrNull(text: string): string | null {
  const trimmed = text.trim();
  return trimmed === "" ? null : trimmed;
}

export function brandingPatch(form: BrandingForm): OrgSettingsPatch {
  return {
    proposal_business_name: trimmedOrNull(form.businessName),
    proposal_address: trimmedOrNull(form.address),
    proposal_email: trimmedOrNull(form.email),
    proposal_phone: trimmedOrNull(form.phone),
    proposal_website: trimmedOrNull(form.website),
    proposal_footer: trimmedOrNull(form.footer),
    proposal_default_terms: trimmedOrNull(form.defaultTerms),
    proposal_logo_data_url: form.logoDataUrl,
    proposal_label: form.label,
    proposal_accent_color: form.accentColor.toUpperCase(),
  };
}

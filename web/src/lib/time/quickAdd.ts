// Favourites and recents as numbered quick-add chips, the 1–9 shortcuts,
// the recents cache and the favourites displayed by the companion.
import { readLocalJson, writeLocal } from "../storage/localStore";
import { joinNames } from "./entryRules";
import { recentEntrySchema, type Favourite, type RecentEntry } from "./model";
import * as z from "zod/mini";

export interface QuickAddChip {
  key: string;
  source: "favourite" | "recent";
  projectId: string;
  projectName: string;
  phaseId: string | null;
  phaseName: string | null;
  taskId: string;
  taskName: string;
  billable: boolean;
  defaultDurationSeconds: number | null;
  notes: string | null;
  unavailableReason: string | null;
  ordinal: number | null;
  favouriteId?: string;
  label?: string;
}

export const MAX_SHORTCUT = 9;
export const FAVOURITE_CAP_CODE = "FAVOURITE_CAP_EXCEEDED";
export const FAVOURITE_CAP_TEXT = "You can save up to 10 favourites.";

export function combinationKey(c: { projectId: string; phaseId?: string | null; taskId: string }): string {
  return `${c.projectId}|${c.phaseId ?? ""}|${c.taskId}`;
}

/** Startable favourites by the person's order, then recents not already a favourite; the first nine numbered. */
export function buildQuickAddChips(favourites: readonly Favourite[], recents: readonly RecentEntry[]): QuickAddChip[] {
  const favouriteChips: QuickAddChip[] = favourites
    .filter((f) => !f.unavailableReason)
    .sort((a, b) => a.sortOrder - b.sortOrder)
    .map((f) => ({
      key: `favourite:${f.id}`,
      source: "favourite",
      projectId: f.projectId,
      projectName: f.projectName,
      phaseId: f.phaseId ?? null,
      phaseName: f.phaseName ?? null,
      taskId: f.taskId,
      taskName: f.taskName,
      billable: f.billable,
      defaultDurationSeconds: f.defaultDurationSeconds ?? null,
      notes: f.notes ?? null,
      unavailableReason: null,
      ordinal: null,
      favouriteId: f.id,
      label: f.label,
    }));
  const taken = new Set(favouriteChips.map(combinationKey));
  const recentChips: QuickAddChip[] = recents
    .filter((r) => !taken.has(combinationKey(r)))
    .map((r) => ({
      key: `recent:${combinationKey(r)}`,
      source: "recent",
      projectId: r.projectId,
      projectName: r.projectName,
      phaseId: r.phaseId ?? null,
      phaseName: r.phaseName ?? null,
      taskId: r.taskId,
      taskName: r.taskName,
      billable: r.billable,
      defaultDurationSeconds: null,
      notes: null,
      unavailableReason: null,
      ordinal: null,
    }));
  return [...favouriteChips, ...recentChips].map((chip, index) => ({
    ...chip,
    ordinal: index < MAX_SHORTCUT ? index + 1 : null,
  }));
}

export function chipNames(chip: Pick<QuickAddChip, "projectName" | "phaseName" | "taskName">): string {
  return joinNames(chip.projectName, chip.phaseName, chip.taskName);
}

export interface ShortcutKey {
  key: string;
  metaKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
}

function isTypingTarget(target: EventTarget | null): boolean {
  if (!target || typeof (target as Element).tagName !== "string") return false;
  const element = target as Element;
  const tag = element.tagName.toLowerCase();
  if (tag === "input" || tag === "select" || tag === "textarea") return true;
  const editable = element.getAttribute("contenteditable");
  return editable !== null && editable !== "false";
}

/** The chip a key press fires, if any: digits 1–9 without modifiers, never while typing. */
export function chipForKey(chips: readonly QuickAddChip[], event: ShortcutKey, target: EventTarget | null): QuickAddChip | undefined {
  if (event.metaKey || event.ctrlKey || event.altKey) return undefined;
  if (!/^[1-9]$/.test(event.key)) return undefined;
  if (isTypingTarget(target)) return undefined;
  const ordinal = Number(event.key);
  return chips.find((chip) => chip.ordinal === ordinal);
}

// ---- Recents cache ---------------------------------------------------------

export const RECENTS_CACHE_KEY = "ov_quick_add_recents_cache";

export function readRecentsCache(): RecentEntry[] {
  const parsed = z.array(recentEntrySchema).safeParse(readLocalJson(RECENTS_CACHE_KEY));
  return parsed.success ? parsed.data : [];
}

export function writeRecentsCache(recents: readonly RecentEntry[]): void {
  writeLocal(RECENTS_CACHE_KEY, JSON.stringify(recents));
}

// ---- Displayed favourites (per installation) -------------------------------

export const DISPLAYED_FAVOURITES_KEY = "ov_companion_displayed_favourites";
export const MAX_DISPLAYED = 3;

/** Stored ids, or undefined when none are stored or the value is not a list. */
export function readDisplayedIds(): string[] | undefined {
  const value = readLocalJson(DISPLAYED_FAVOURITES_KEY);
  if (!Array.isArray(value)) return undefined;
  return value.filter((id): id is string => typeof id === "string").slice(0, MAX_DISPLAYED);
}

export function writeDisplayedIds(ids: readonly string[]): string[] {
  const cleaned = [...new Set(ids)].slice(0, MAX_DISPLAYED);
  writeLocal(DISPLAYED_FAVOURITES_KEY, JSON.stringify(cleaned));
  return cleaned;
}

/** Favourites the companion shows: the stored ones in list order, else the first three. */
export function displayedFavourites<F extends { id: string }>(favourites: readonly F[], stored: readonly string[] | undefined): F[] {
  if (!stored) return favourites.slice(0, MAX_DISPLAYED);
  const wanted = new Set(stored);
  return favourites.filter((f) => wanted.has(f.id)).slice(0, MAX_DISPLAYED);
}

/** The ids the manager ticks: stored ones that still exist, else the first three. */
export function effectiveDisplayedIds(favourites: readonly { id: string }[], stored: readonly string[] | undefined): string[] {
  const existing = new Set(favourites.map((f) => f.id));
  const base = stored ?? favourites.slice(0, MAX_DISPLAYED).map((f) => f.id);
  return base.filter((id) => existing.has(id));
}

export function toggleDisplayedId(current: readonly string[], id: string, ticked: boolean): string[] {
  const next = ticked ? [...current, id] : current.filter((other) => other !== id);
  return [...new Set(next)].slice(0, MAX_DISPLAYED);
}

/** A favourite just saved from the companion goes first, in the list and on display. */
export function withNewFavouriteFirst(ids: readonly string[], newId: string): string[] {
  return [newId, ...ids.filter((id) => id !== newId)];
}

// ---- Texts -------------------------------------------------------------------

export function compactDuration(seconds: number): string {
  const totalMinutes = Math.floor(seconds / 60);
  const hours = Math.floor(totalMinutes / 60);
  const minutes = totalMinutes % 60;
  const parts = [hours > 0 ? `${hours}h` : "", minutes > 0 ? `${minutes}m` : ""].filter(Boolean);
  return parts.length > 0 ? parts.join(" ") : "0m";
}

type Describable = Pick<Favourite, "projectName" | "phaseName" | "taskName" | "defaultDurationSeconds" | "notes">;

export function favouriteDescription(f: Describable): string {
  const parts = [joinNames(f.projectName, f.phaseName, f.taskName)];
  if (f.defaultDurationSeconds) parts.push(`Time: ${compactDuration(f.defaultDurationSeconds)}`);
  if (f.notes && f.notes.trim() !== "") parts.push(`Notes: ${f.notes.trim()}`);
  return parts.filter(Boolean).join(" — ");
}

export function favouriteTrayLabel(f: Describable & { label: string }): string {
  const label = f.label.trim();
  const description = favouriteDescription(f);
  return label !== "" && label !== joinNames(f.projectName, f.phaseName, f.taskName) ? `${label} — ${description}` : description;
}

/** The name a favourite goes by in the management dialog. */
export function favouriteDisplayName(f: Pick<Favourite, "label" | "projectName" | "phaseName" | "taskName">): string {
  return f.label.trim() || joinNames(f.projectName, f.phaseName, f.taskName) || "Favourite";
}

/** The label a favourite saved from a form gets. */
export function labelForSelection(projectName?: string, phaseName?: string, taskName?: string): string {
  return joinNames(projectName, phaseName, taskName) || "Favourite";
}


// What the desk companion shows: its mood from the day's progress and the
// hour, and the reactions to a pat.
import type { DailyProgress } from "../../lib/time/model";

export const PET_MOODS = ["sleeping", "super_happy", "happy", "content", "bored", "tired", "hungry"] as const;
export type PetMood = (typeof PET_MOODS)[number];

export const MOOD_WORDS: Record<PetMood, string> = {
  sleeping: "sleeping",
  super_happy: "delighted",
  happy: "happy",
  content: "content",
  bored: "bored",
  tired: "tired",
  hungry: "hungry",
};

type MoodInput = Pick<DailyProgress, "totalTargetSeconds" | "totalLoggedSeconds" | "totalFraction" | "billableFraction">;

/** First match wins: asleep without a target or before eight, then by progress, then by the hour. */
export function moodFor(progress: MoodInput, hour: number): PetMood {
  if (progress.totalTargetSeconds === 0 || hour < 8) return "sleeping";
  if (progress.totalFraction >= 1 && progress.billableFraction >= 1) return "super_happy";
  if (progress.totalFraction >= 1) return "happy";
  if (progress.totalFraction >= 0.5) return "content";
  if (progress.totalLoggedSeconds === 0 && hour >= 12) return "hungry";
  if (hour >= 15) return "tired";
  return "bored";
}

export const PAT_REACTIONS = ["Back to it.", "Stretching.", "Ready when you are.", "Good to see you."] as const;

/** The n-th pat since the widget appeared (1 for the first). */
export function patReaction(patCount: number): string {
  return PAT_REACTIONS[patCount % PAT_REACTIONS.length]!;
}

export function patLabel(name: string, mood: PetMood, totalFraction: number): string {
  return `Pat ${name} — ${mood.replace(/_/g, " ")}, ${Math.round(totalFraction * 100)}% of today's target`;
}

export function streakText(days: number): string | null {
  return days >= 2 ? `${days}-day streak` : null;
}

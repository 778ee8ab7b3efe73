import type { DailyProgress } from "../../lib/time/model";
import { moodFor, patLabel, patReaction, streakText } from "./petRules";
import { targetBars } from "../../lib/time/progress";
import { petPictureName, petPictureUrl } from "./petPictures";
import { PET_MOODS } from "./petRules";
import { PET_SPECIES } from "../../lib/time/model";

function progress(total: [number, number], billable: [number, number] = [0, 0], streak = 0): DailyProgress {
  return {
    gamificationEnabled: true,
    hasManualTargets: true,
    totalLoggedSeconds: total[0],
    totalTargetSeconds: total[1],
    billableLoggedSeconds: billable[0],
    billableTargetSeconds: billable[1],
    totalFraction: total[1] ? total[0] / total[1] : 0,
    billableFraction: billable[1] ? billable[0] / billable[1] : 0,
    currentStreakDays: streak,
  };
}

const H = 3600;

describe("mood by progress and hour", () => {
  it.each([
    ["half done at 07:59 still sleeps", progress([4 * H, 8 * H]), 7, "sleeping"],
    ["half done at 08:00 is content", progress([4 * H, 8 * H]), 8, "content"],
    ["no target sleeps all day", progress([2 * H, 0]), 14, "sleeping"],
    ["both targets met", progress([8 * H, 8 * H], [6 * H, 6 * H]), 10, "super_happy"],
    ["total met, billable short", progress([9 * H, 8 * H], [1 * H, 6 * H]), 10, "happy"],
    ["nothing logged at 12:00 is hungry", progress([0, 8 * H]), 12, "hungry"],
    ["nothing logged at 11:59 is bored", progress([0, 8 * H]), 11, "bored"],
    ["something logged, under half, at 15:00 is tired", progress([1 * H, 8 * H]), 15, "tired"],
    ["something logged, under half, at 14:00 is bored", progress([1 * H, 8 * H]), 14, "bored"],
  ])("%s", (_name, p, hour, mood) => {
    expect(moodFor(p, hour)).toBe(mood);
  });
});

describe("pats", () => {
  it("cycles the reactions starting with the second entry", () => {
    expect([1, 2, 3, 4, 5].map(patReaction)).toEqual(["Stretching.", "Ready when you are.", "Good to see you.", "Back to it.", "Stretching."]);
  });

  it("names the pet, its mood and the rounded share of today's target", () => {
    expect(patLabel("Buster", "super_happy", 1.004)).toBe("Pat Buster — super happy, 100% of today's target");
  });

  it("shows a streak only from two days", () => {
    expect(streakText(1)).toBeNull();
    expect(streakText(2)).toBe("2-day streak");
  });
});

describe("target bars", () => {
  it("draws everything on the scale of the largest value, with the overflow past the marker", () => {
    const [total, billable] = targetBars(progress([10 * H, 8 * H], [3 * H, 6 * H]));
    expect(total).toMatchObject({ achievedPct: 80, overflowStartPct: 80, overflowPct: 20, markerPct: 80 });
    expect(total!.rowText).toBe("Total: 10:00 of 8:00");
    expect(total!.description).toBe("Total Target: 8:00. 10:00 logged, 2:00 over.");
    expect(billable).toMatchObject({ achievedPct: 30, overflowPct: 0, markerPct: 60 });
    expect(billable!.description).toBe("Billable Target: 6:00. 3:00 logged, 3:00 under.");
  });

  it("says on target when equal, and draws no marker and no division by zero without targets", () => {
    expect(targetBars(progress([2 * H, 2 * H]))[0]!.description).toBe("Total Target: 2:00. 2:00 logged, On target.");
    const [empty] = targetBars(progress([0, 0]));
    expect(empty).toMatchObject({ achievedPct: 0, overflowPct: 0, markerPct: null });
  });
});

describe("pet pictures", () => {
  it("has one picture for every species and mood in both sizes", () => {
    for (const species of PET_SPECIES) {
      for (const mood of PET_MOODS) {
        expect(petPictureUrl(species.id, mood, "full")).toMatch(/\.svg/);
        expect(petPictureUrl(species.id, mood, "compact")).toMatch(/-sm[-.].*svg|-sm\.svg/);
      }
    }
    expect(petPictureName("cat", "hungry", "compact")).toBe("cat-hungry-sm");
  });

  it("treats a missing picture as a programming error", () => {
    expect(() => petPictureUrl("dragon", "happy", "full")).toThrow("missing pet asset: dragon-happy");
  });
});

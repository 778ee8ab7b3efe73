import type { DailyTargetSchedule } from "./model";
import {
  appliedTargetsMessage,
  copyMondayToWeekdays,
  deleteSchedulePrompt,
  emptyTargetForm,
  formHasInput,
  hoursText,
  parseTargetHours,
  targetFormFrom,
  targetOn,
  targetPayload,
  withBillable,
  withTotal,
} from "./targets";

function schedule(effectiveFrom: string, weekdayHours: number): DailyTargetSchedule {
  const s = { effectiveFrom } as DailyTargetSchedule;
  for (const day of ["mon", "tue", "wed", "thu", "fri", "sat", "sun"] as const) {
    const weekend = day === "sat" || day === "sun";
    s[`${day}TotalSeconds`] = weekend ? 0 : weekdayHours * 3600;
    s[`${day}BillableSeconds`] = weekend ? 0 : weekdayHours * 1800;
  }
  return s;
}

describe("target in force on a date", () => {
  const schedules = [schedule("2026-03-01", 8), schedule("1900-01-01", 6), schedule("2026-06-01", 4)];
  it.each([
    ["before every schedule", [schedule("2026-03-01", 8)], "2026-02-27", 0, 0],
    ["the derived schedule from the start", schedules, "2026-02-27", 6 * 3600, 3 * 3600],
    ["the schedule's first day", schedules, "2026-03-02", 8 * 3600, 4 * 3600],
    ["a weekend day", schedules, "2026-03-07", 0, 0],
    ["the latest schedule not after the date", schedules, "2026-06-01", 4 * 3600, 2 * 3600],
  ])("%s", (_name, list, date, total, billable) => {
    expect(targetOn(list, date)).toEqual({ totalSeconds: total, billableSeconds: billable });
  });
});

describe("entering hours", () => {
  it.each([
    ["", undefined],
    ["  ", undefined],
    ["0", 0],
    ["7.5", 27000],
    ["24", 86400],
    ["24.25", null],
    ["-1", null],
    ["abc", null],
  ])("%j reads as %s", (text, seconds) => {
    expect(parseTargetHours(text)).toBe(seconds);
  });

  it("shows seconds as hours with at most two decimals", () => {
    expect(hoursText(21312)).toBe("5.92");
    expect(hoursText(27000)).toBe("7.5");
    expect(hoursText(28800)).toBe("8");
  });
});

describe("target form", () => {
  it("suggests 80 % billable until billable is typed, and copies Monday to the other weekdays", () => {
    let form = withTotal(emptyTargetForm(), "mon", "7.5");
    expect(form.mon.billable).toBe("6");
    form = withTotal(form, "mon", "7.4");
    expect(form.mon.billable).toBe("5.92");
    form = withBillable(form, "mon", "5");
    form = withTotal(form, "mon", "8");
    expect(form.mon).toEqual({ total: "8", billable: "5", billableTyped: true });
    form = copyMondayToWeekdays(form);
    expect(form.fri).toEqual(form.mon);
    expect(form.sat.total).toBe("");
    expect(formHasInput(emptyTargetForm())).toBe(false);
    expect(formHasInput(form)).toBe(true);
  });

  it("builds the payload, empty days as 0, or names the first bad day", () => {
    const form = withTotal(emptyTargetForm(), "mon", "8");
    const result = targetPayload(form, "2026-03-02");
    expect(result).toMatchObject({ payload: { effective_from: "2026-03-02", mon_total_seconds: 28800, mon_billable_seconds: 23040, tue_total_seconds: 0 } });
    expect(targetPayload(form, "")).toEqual({ error: "Effective date is required" });
    expect(targetPayload(withTotal(form, "wed", "25"), "2026-03-02")).toEqual({ error: "Wed: enter hours between 0 and 24" });
    expect(targetPayload(withBillable(form, "mon", "9"), "2026-03-02")).toEqual({ error: "Mon billable hours can't exceed total hours" });
  });

  it("loads a saved schedule with billable marked as typed", () => {
    const form = targetFormFrom(schedule("2026-03-01", 7.5));
    expect(form.mon).toEqual({ total: "7.5", billable: "3.75", billableTyped: true });
  });
});

describe("texts", () => {
  it("reports how many people got the default and asks the right question before a delete", () => {
    expect(appliedTargetsMessage(1)).toBe("Targets applied to 1 active person. Their targets now qualify for the pet.");
    expect(appliedTargetsMessage(3)).toBe("Targets applied to 3 active people. Their targets now qualify for the pet.");
    expect(deleteSchedulePrompt("1900-01-01", true, "2026-03-02")).toEqual({
      title: "Delete schedule effective from the start?",
      body: "Past days will fall back to the previous schedule, or no schedule. This cannot be undone.",
    });
    expect(deleteSchedulePrompt("2026-04-01", false, "2026-03-02").body).toBe("This future schedule will be permanently removed.");
  });
});

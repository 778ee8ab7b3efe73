import type { DailyTargetSchedule } from "../../../lib/time/model";
import { formatPercent, weekMetrics } from "./reviewMetrics";

const H = 3600;
const days = ["2026-03-02", "2026-03-03", "2026-03-04", "2026-03-05", "2026-03-06", "2026-03-07", "2026-03-08"];

function schedule(total: number, billable: number, effectiveFrom = "2026-01-01"): DailyTargetSchedule {
  const s: Record<string, unknown> = { effectiveFrom };
  for (const d of ["mon", "tue", "wed", "thu", "fri", "sat", "sun"]) {
    const weekday = d !== "sat" && d !== "sun";
    s[`${d}TotalSeconds`] = weekday ? total : 0;
    s[`${d}BillableSeconds`] = weekday ? billable : 0;
  }
  return s as unknown as DailyTargetSchedule;
}

describe("week review metrics", () => {
  test.each([
    ["leave beyond the day's target removes both targets", 8 * H, 7.5 * H, 6 * H, 0, 0],
    ["half a day of leave halves both targets", 4 * H, 8 * H, 6 * H, 4 * H, 3 * H],
  ])("%s", (_, leave, total, billable, adjustedTotal, adjustedBillable) => {
    const m = weekMetrics([{ spentDate: days[0]!, hoursSeconds: leave, productive: false, billable: false }], [days[0]!], [schedule(total, billable)]);
    expect([m.adjustedTotalTarget, m.adjustedBillableTarget]).toEqual([adjustedTotal, adjustedBillable]);
  });

  test("unpaid time is recorded but never worked; invoiced counts billable worked time only", () => {
    const m = weekMetrics(
      [
        { spentDate: days[0]!, hoursSeconds: 2 * H, paid: false, billable: true },
        { spentDate: days[1]!, hoursSeconds: 3 * H, billable: true, invoiceId: "inv" },
        { spentDate: days[1]!, hoursSeconds: H, billable: false },
      ],
      days,
      [schedule(8 * H, 6 * H), schedule(4 * H, 2 * H, "2026-03-04")],
    );
    expect(m).toMatchObject({ recorded: 6 * H, paid: 4 * H, unpaid: 2 * H, worked: 4 * H, billable: 3 * H, invoiced: 3 * H });
    // Two days at 8 h, then three at 4 h: the newest schedule in force each day.
    expect(m.totalTarget).toBe(28 * H);
    expect(m.totalTargetPct).toBe(14.29);
    expect(formatPercent(m.billableMixPct)).toBe("75%");
    expect(formatPercent(m.totalTargetPct)).toBe("14.3%");
  });

  test("without targets the percentages read as no target", () => {
    const m = weekMetrics([{ spentDate: days[0]!, hoursSeconds: H, billable: true }], days, []);
    expect(formatPercent(m.totalTargetPct)).toBe("No target");
    expect(formatPercent(m.billableMixPct, "—")).toBe("100%");
  });
});

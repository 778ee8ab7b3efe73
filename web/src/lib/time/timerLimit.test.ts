import { TIMER_LIMIT_NOTICE, timerLimitNotice } from "./timerLimit";

describe("the notice after a timer stopped at the 24-hour limit", () => {
  it.each([
    ["a short timer", 1_800, null],
    ["one second under a day", 86_399, null],
    ["exactly the capped day", 86_400, TIMER_LIMIT_NOTICE],
    ["more than a day (an older Service)", 90_000, TIMER_LIMIT_NOTICE],
    ["nothing booked", 0, null],
  ])("%s", (_, hoursSeconds, notice) => {
    expect(timerLimitNotice({ hoursSeconds })).toBe(notice);
  });
});

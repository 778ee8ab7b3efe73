import { act, render, screen } from "@testing-library/react";
import { AnimatedClock } from "./AnimatedClock";
import { RunningClock } from "./RunningClock";
import { DEFAULT_CLOCK_PREFERENCES, type ClockPreferences } from "../../lib/time/clockPreferences";

const withSeconds: ClockPreferences = { style: "flap", showSeconds: true, size: "large" };
const withoutSeconds: ClockPreferences = { ...withSeconds, showSeconds: false };

function digits(clock: HTMLElement) {
  return Array.from(clock.querySelectorAll(".timer-digit"));
}

describe("AnimatedClock", () => {
  it("shows H:MM:SS with a spoken name, its style and size, and no live announcements", () => {
    render(<AnimatedClock elapsedSeconds={3725} preferences={withSeconds} className="hero-clock" />);
    const clock = screen.getByRole("timer", { name: "1 hours, 2 minutes, 5 seconds elapsed" });
    expect(clock).toHaveAttribute("data-clock-value", "1:02:05");
    expect(clock).toHaveAttribute("data-clock-size", "large");
    expect(clock).toHaveAttribute("aria-live", "off");
    expect(clock).toHaveClass("animated-clock", "animated-clock--flap", "animated-clock--size-large", "hero-clock");
    expect(digits(clock).map((d) => d.textContent).join("")).toBe("10205");
  });

  it("without seconds shows H:MM with a blinking colon", () => {
    render(<AnimatedClock elapsedSeconds={3725} preferences={withoutSeconds} />);
    const clock = screen.getByRole("timer", { name: "1 hours, 2 minutes elapsed" });
    expect(clock).toHaveAttribute("data-clock-value", "1:02");
    expect(clock.querySelector(".timer-colon--ticking")).not.toBeNull();
  });

  it("marks exactly the digits that changed, with their old and new values, and never goes below zero", () => {
    const { rerender } = render(<AnimatedClock elapsedSeconds={59} preferences={withSeconds} />);
    expect(screen.getByRole("timer").querySelectorAll(".timer-digit--changed")).toHaveLength(0);

    rerender(<AnimatedClock elapsedSeconds={60} preferences={withSeconds} />);
    const changed = Array.from(screen.getByRole("timer").querySelectorAll(".timer-digit--changed"));
    // 0:00:59 → 0:01:00: the last minute digit and both second digits.
    expect(changed.map((d) => [d.getAttribute("data-old"), d.getAttribute("data-new")])).toEqual([
      ["0", "1"],
      ["5", "0"],
      ["9", "0"],
    ]);

    rerender(<AnimatedClock elapsedSeconds={-5} preferences={withSeconds} />);
    expect(screen.getByRole("timer")).toHaveAttribute("data-clock-value", "0:00:00");
  });
});

describe("RunningClock", () => {
  afterEach(() => vi.useRealTimers());

  it("reads the clock once, then counts a second per tick; a new start counts afresh; no start shows 0", () => {
    vi.useFakeTimers({ now: Date.parse("2026-03-02T10:00:00Z") });
    const { rerender } = render(<RunningClock timerStartedAt="2026-03-02T09:59:50Z" preferences={DEFAULT_CLOCK_PREFERENCES} />);
    expect(screen.getByRole("timer")).toHaveAttribute("data-clock-value", "0:00:10");
    act(() => vi.advanceTimersByTime(3000));
    expect(screen.getByRole("timer")).toHaveAttribute("data-clock-value", "0:00:13");

    rerender(<RunningClock timerStartedAt="2026-03-02T08:00:03Z" preferences={DEFAULT_CLOCK_PREFERENCES} />);
    expect(screen.getByRole("timer")).toHaveAttribute("data-clock-value", "2:00:00");

    rerender(<RunningClock timerStartedAt={null} preferences={DEFAULT_CLOCK_PREFERENCES} />);
    expect(screen.getByRole("timer")).toHaveAttribute("data-clock-value", "0:00:00");
  });
});

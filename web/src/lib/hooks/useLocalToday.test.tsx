import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { msUntilLocalMidnight, useLocalToday } from "./useLocalToday";

describe("useLocalToday", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("turns over at local midnight while the view stays open", () => {
    vi.setSystemTime(new Date(2026, 11, 16, 23, 59, 30));
    const { result } = renderHook(() => useLocalToday());
    expect(result.current).toBe("2026-12-16");
    act(() => vi.advanceTimersByTime(29_000));
    expect(result.current).toBe("2026-12-16");
    act(() => vi.advanceTimersByTime(1_000));
    expect(result.current).toBe("2026-12-17");
    // and again the next night, without any other event
    act(() => vi.advanceTimersByTime(86_400_000));
    expect(result.current).toBe("2026-12-18");
  });

  it("catches up on focus after a sleep that swallowed the midnight timer", () => {
    let now = new Date(2026, 11, 16, 18, 0, 0);
    const { result } = renderHook(() => useLocalToday(() => now));
    now = new Date(2026, 11, 17, 8, 0, 0);
    act(() => window.dispatchEvent(new Event("focus")));
    expect(result.current).toBe("2026-12-17");
  });

  it.each([
    [new Date(2026, 11, 16, 0, 0, 0), 86_400_000],
    [new Date(2026, 11, 16, 23, 59, 59, 999), 1],
    [new Date(2026, 11, 31, 12, 0, 0), 43_200_000],
  ])("measures the wait to the next midnight from %s", (now, expected) => {
    expect(msUntilLocalMidnight(now)).toBe(expected);
  });
});

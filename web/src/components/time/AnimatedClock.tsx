import { useState } from "react";
import type { ClockPreferences } from "../../lib/time/clockPreferences";
import "./time.css";

export interface ClockParts {
  hours: string;
  minutes: string;
  seconds: string;
}

export function clockParts(elapsed: number): ClockParts {
  const total = Math.max(0, Math.floor(elapsed));
  return {
    hours: String(Math.floor(total / 3600)),
    minutes: String(Math.floor((total % 3600) / 60)).padStart(2, "0"),
    seconds: String(total % 60).padStart(2, "0"),
  };
}

export function clockText(parts: ClockParts, showSeconds: boolean): string {
  return showSeconds ? `${parts.hours}:${parts.minutes}:${parts.seconds}` : `${parts.hours}:${parts.minutes}`;
}

export function clockLabel(parts: ClockParts, showSeconds: boolean): string {
  const hours = Number(parts.hours);
  const minutes = Number(parts.minutes);
  return showSeconds
    ? `${hours} hours, ${minutes} minutes, ${Number(parts.seconds)} seconds elapsed`
    : `${hours} hours, ${minutes} minutes elapsed`;
}

interface Props {
  elapsedSeconds: number;
  preferences: ClockPreferences;
  className?: string;
}

/**
 * The running-timer clock. Each digit is its own element; a digit that
 * changed since the last render is re-keyed so its style's animation plays
 * again, and carries the old and new values for styles that show both.
 */
export function AnimatedClock({ elapsedSeconds, preferences, className }: Props) {
  const parts = clockParts(elapsedSeconds);
  const text = clockText(parts, preferences.showSeconds);
  // The text shown before this one, kept as state derived from the props so
  // that a repeated render of the same value changes nothing.
  const [shown, setShown] = useState({ text, before: text });
  if (shown.text !== text) setShown({ text, before: shown.text });
  const before = shown.text !== text ? shown.text : shown.before;

  // Compare digit by digit from the right, so an hour gaining a digit does
  // not mark every other digit as changed.
  const offset = before.length - text.length;
  const digits = Array.from(text, (char, index) => {
    if (char === ":") {
      const ticking = !preferences.showSeconds;
      return (
        <span key={`colon-${index}`} className={ticking ? "timer-colon timer-colon--ticking" : "timer-colon"} aria-hidden="true">
          :
        </span>
      );
    }
    const old = before[index + offset];
    const changed = old !== undefined && old !== char && before !== text;
    return (
      <span
        key={`${index}-${changed ? char : "steady"}`}
        className={changed ? "timer-digit timer-digit--changed" : "timer-digit"}
        data-old={changed ? old : undefined}
        data-new={changed ? char : undefined}
        aria-hidden="true"
      >
        {char}
      </span>
    );
  });

  return (
    <span
      role="timer"
      aria-live="off"
      aria-label={clockLabel(parts, preferences.showSeconds)}
      data-clock-value={text}
      data-clock-size={preferences.size}
      className={[
        "animated-clock",
        `animated-clock--${preferences.style}`,
        `animated-clock--size-${preferences.size}`,
        className,
      ]
        .filter(Boolean)
        .join(" ")}
    >
      {digits}
    </span>
  );
}

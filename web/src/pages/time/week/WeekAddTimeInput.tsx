import { useRef, useState, type KeyboardEvent } from "react";
import { decimalHours } from "./cellArithmetic";

interface Props {
  /** The cell's current total in seconds. */
  seconds: number;
  label: string;
  pending: boolean;
  isToday: boolean;
  /** Answers false when the text was refused; the text then stays for correcting. */
  onCommit: (text: string) => boolean;
}

/** One cell of the week grid: shows its total, becomes an input on click. */
export function WeekAddTimeInput({ seconds, label, pending, isToday, onCommit }: Props) {
  const shown = seconds === 0 ? "+" : decimalHours(seconds);
  const [text, setText] = useState<string | undefined>();
  const cancelled = useRef(false);

  const finish = () => {
    if (text === undefined) return;
    if (cancelled.current || text.trim() === "") {
      cancelled.current = false;
      setText(undefined);
      return;
    }
    const typed = text;
    setText("");
    // After the current event, so the blur completes before the grid changes.
    window.setTimeout(() => {
      if (onCommit(typed)) setText(undefined);
      else setText(typed);
    }, 0);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      event.currentTarget.blur();
    } else if (event.key === "Escape") {
      event.preventDefault();
      cancelled.current = true;
      event.currentTarget.blur();
    }
  };

  if (text !== undefined) {
    return (
      <input
        className="week-cell__input"
        aria-label={label}
        autoFocus
        value={text}
        placeholder="h:mm"
        inputMode="decimal"
        onChange={(e) => setText(e.target.value)}
        onBlur={finish}
        onKeyDown={onKeyDown}
      />
    );
  }
  return (
    <button
      type="button"
      className={`week-cell__button${seconds === 0 ? " week-cell__button--empty" : ""}${isToday ? " week-cell__button--today" : ""}`}
      aria-label={label}
      onClick={() => setText(seconds === 0 ? "" : decimalHours(seconds))}
    >
      {shown}
      {pending && (
        <span className="week-cell__pending" title="Saving in the background…">
          …
        </span>
      )}
    </button>
  );
}

import { useEffect, useId, useRef, useState, type FocusEvent, type KeyboardEvent } from "react";
import type { PhaseOption } from "../../lib/activities/model";
import { PhaseCheckboxes } from "./PhaseCheckboxes";

interface Props {
  label: string;
  summary: string;
  options: readonly PhaseOption[];
  selected: readonly string[];
  onChange: (ids: string[]) => void;
}

/**
 * A table cell's choice of several phases: a button showing the choice that
 * opens the checkboxes below it, in the flow of the row so a scrolling
 * table never clips them. Escape closes it and returns to the button;
 * tabbing or pointing elsewhere closes it. Focus leaving for nowhere does
 * not count: some browsers do not focus a clicked checkbox.
 */
export function PhasePicker({ label, summary, options, selected, onChange }: Props) {
  const [open, setOpen] = useState(false);
  const panelId = useId();
  const summaryId = useId();
  const buttonRef = useRef<HTMLButtonElement>(null);
  const rootRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const onPointerDown = (event: PointerEvent) => {
      if (!rootRef.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("pointerdown", onPointerDown);
    return () => document.removeEventListener("pointerdown", onPointerDown);
  }, [open]);

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "Escape" || !open) return;
    event.stopPropagation();
    setOpen(false);
    buttonRef.current?.focus();
  };
  const onBlur = (event: FocusEvent<HTMLDivElement>) => {
    const next = event.relatedTarget as Node | null;
    if (next && !event.currentTarget.contains(next)) setOpen(false);
  };

  return (
    <div ref={rootRef} className="phase-picker" onKeyDown={onKeyDown} onBlur={onBlur}>
      <button
        ref={buttonRef}
        type="button"
        className="button button--secondary phase-picker__button"
        aria-label={label}
        aria-describedby={summaryId}
        aria-expanded={open}
        aria-controls={panelId}
        onClick={() => setOpen((o) => !o)}
      >
        <span id={summaryId}>{summary}</span>
        <span aria-hidden="true">▾</span>
      </button>
      <div id={panelId} role="group" aria-label={label} className="phase-picker__panel" hidden={!open}>
        {options.length === 0 ? <p className="field__hint">No phases to choose from.</p> : <PhaseCheckboxes options={options} selected={selected} onChange={onChange} />}
      </div>
    </div>
  );
}

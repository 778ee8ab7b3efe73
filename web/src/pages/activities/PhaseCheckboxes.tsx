import type { PhaseOption } from "../../lib/activities/model";

interface Props {
  options: readonly PhaseOption[];
  selected: readonly string[];
  onChange: (ids: string[]) => void;
  disabled?: boolean;
}

/** One checkbox per phase; the chosen ids keep the options' order. */
export function PhaseCheckboxes({ options, selected, onChange, disabled = false }: Props) {
  const toggle = (id: string, on: boolean) => {
    const next = new Set(selected);
    if (on) next.add(id);
    else next.delete(id);
    // Chosen phases the options no longer list stay chosen.
    const known = options.filter((o) => next.has(o.id)).map((o) => o.id);
    onChange([...known, ...[...next].filter((k) => !options.some((o) => o.id === k))]);
  };
  return (
    <div className="phase-checkboxes">
      {options.map((option) => (
        <label key={option.id} className="check-field">
          <input type="checkbox" checked={selected.includes(option.id)} disabled={disabled} onChange={(e) => toggle(option.id, e.target.checked)} />
          <span>{option.name}</span>
        </label>
      ))}
    </div>
  );
}

import type { PhaseRecord } from "../../lib/time/catalogueApi";

interface Props {
  /** The project's phases, already in the order to offer them. */
  phases: readonly Pick<PhaseRecord, "id" | "name">[];
  value: string;
  onChange: (phaseId: string) => void;
}

/** The entry forms' phase choice: "No phase" (the empty value) or one of the project's phases. */
export function PhaseSelect({ phases, value, onChange }: Props) {
  return (
    <label className="field">
      <span className="field__label">Phase</span>
      <select className="field__control" value={value} onChange={(e) => onChange(e.target.value)}>
        <option value="">No phase</option>
        {phases.map((phase) => (
          <option key={phase.id} value={phase.id}>
            {phase.name}
          </option>
        ))}
      </select>
    </label>
  );
}

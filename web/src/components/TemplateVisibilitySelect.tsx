import { useId } from "react";

export type TemplateVisibility = "personal" | "shared";

interface Props {
  value: TemplateVisibility;
  onChange: (value: TemplateVisibility) => void;
  /** Only admins and managers may share templates. */
  canShare: boolean;
}

export function TemplateVisibilitySelect({ value, onChange, canShare }: Props) {
  const id = useId();
  const hintId = useId();
  return (
    <div className="field">
      <label className="field__label" htmlFor={id}>
        Who can use this template?
      </label>
      <select id={id} className="field__control" value={value} aria-describedby={hintId} onChange={(event) => onChange(event.target.value as TemplateVisibility)}>
        <option value="personal">Only me</option>
        {(canShare || value === "shared") && (
          <option value="shared" disabled={!canShare}>
            Everyone in the organisation
          </option>
        )}
      </select>
      <p id={hintId} className="field__hint">
        {value === "shared"
          ? "All organisation users can see and use it. Only admins and managers can share templates."
          : "Only you can see and use it."}
      </p>
    </div>
  );
}

// The entry form's project picker: type to filter, arrows to move (wrapping
// around), Enter to pick, Escape to close the list.
import { useId, useState, type KeyboardEvent } from "react";
import { filterProjects, highlightWithin, moveHighlight, type Named } from "./projectCombobox";

interface Props {
  /** Already in display order. */
  projects: readonly Named[];
  value: string;
  onChange: (projectId: string) => void;
  disabled?: boolean;
  autoFocus?: boolean;
}

export function ProjectCombobox({ projects, value, onChange, disabled, autoFocus }: Props) {
  const id = useId();
  const listId = `${id}-list`;
  const chosenName = projects.find((p) => p.id === value)?.name ?? "";
  // What the person typed since the last choice; null shows the chosen project's name.
  const [typed, setTyped] = useState<string | null>(null);
  const [open, setOpen] = useState(false);
  const [highlight, setHighlight] = useState(-1);

  const options = filterProjects(projects, typed ?? "");
  const shown = highlightWithin(highlight, options.length);

  const pick = (projectId: string) => {
    setOpen(false);
    setHighlight(-1);
    setTyped(null);
    onChange(projectId);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      setOpen(true);
      setHighlight(moveHighlight(shown, options.length, event.key === "ArrowDown" ? "next" : "previous"));
    } else if (event.key === "Enter" && open) {
      // Enter picks while the list is open; otherwise it submits the form.
      event.preventDefault();
      const option = options[shown];
      if (option) pick(option.id);
    } else if (event.key === "Escape" && open) {
      event.preventDefault();
      event.stopPropagation();
      setOpen(false);
    }
  };

  return (
    <div className="field track-combobox">
      <label className="field__label" htmlFor={id}>
        Project
      </label>
      <input
        id={id}
        className="field__control"
        role="combobox"
        aria-expanded={open}
        aria-controls={listId}
        aria-autocomplete="list"
        aria-activedescendant={open && shown >= 0 ? `${id}-option-${shown}` : undefined}
        placeholder="Search projects…"
        autoComplete="off"
        autoFocus={autoFocus}
        disabled={disabled}
        value={typed ?? chosenName}
        onChange={(e) => {
          setTyped(e.target.value);
          setOpen(true);
        }}
        onKeyDown={onKeyDown}
        onBlur={() => {
          setOpen(false);
          setTyped(null);
        }}
      />
      {open && (
        <ul id={listId} role="listbox" aria-label="Projects" className="track-combobox__list">
          {options.length === 0 ? (
            <li className="track-combobox__empty" role="presentation">
              No projects match.
            </li>
          ) : (
            options.map((p, index) => (
              <li
                key={p.id}
                id={`${id}-option-${index}`}
                role="option"
                aria-selected={index === shown}
                className={`track-combobox__option${index === shown ? " track-combobox__option--active" : ""}`}
                // Keeps the field focused, so its blur does not close the list before the click lands.
                onMouseDown={(e) => e.preventDefault()}
                onClick={() => pick(p.id)}
              >
                {p.name}
              </li>
            ))
          )}
        </ul>
      )}
    </div>
  );
}

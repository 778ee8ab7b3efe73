import { useId, useRef, useState, type KeyboardEvent, type ReactNode } from "react";

export interface TabItem {
  id: string;
  label: ReactNode;
  disabled?: boolean;
  content: ReactNode;
}

interface Props {
  label: string;
  tabs: TabItem[];
  /** Controlled selection; without it the tabs keep their own. */
  selectedId?: string;
  onSelect?: (id: string) => void;
}

function nextEnabled(tabs: TabItem[], from: number, step: 1 | -1): number {
  for (let offset = 1; offset <= tabs.length; offset += 1) {
    const index = (from + step * offset + tabs.length * offset) % tabs.length;
    if (!tabs[index]!.disabled) return index;
  }
  return from;
}

/** A tab list with arrow, Home and End keys; only the selected tab is in the tab order and only its panel is drawn. */
export function Tabs({ label, tabs, selectedId, onSelect }: Props) {
  const baseId = useId();
  const firstEnabled = tabs.find((tab) => !tab.disabled)?.id;
  const [ownSelection, setOwnSelection] = useState(firstEnabled);
  const selected = selectedId ?? ownSelection;
  const buttons = useRef(new Map<string, HTMLButtonElement>());

  const select = (id: string) => {
    setOwnSelection(id);
    onSelect?.(id);
    buttons.current.get(id)?.focus();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const current = tabs.findIndex((tab) => tab.id === selected);
    let target: number | undefined;
    switch (event.key) {
      case "ArrowRight":
      case "ArrowDown":
        target = nextEnabled(tabs, current, 1);
        break;
      case "ArrowLeft":
      case "ArrowUp":
        target = nextEnabled(tabs, current, -1);
        break;
      case "Home":
        target = tabs.findIndex((tab) => !tab.disabled);
        break;
      case "End":
        target = tabs.length - 1 - [...tabs].reverse().findIndex((tab) => !tab.disabled);
        break;
      default:
        return;
    }
    event.preventDefault();
    const tab = tabs[target];
    if (tab && !tab.disabled) select(tab.id);
  };

  const active = tabs.find((tab) => tab.id === selected);
  return (
    <div className="tabs">
      <div className="tabs__list" role="tablist" aria-label={label} onKeyDown={onKeyDown}>
        {tabs.map((tab) => {
          const isSelected = tab.id === selected;
          return (
            <button
              key={tab.id}
              ref={(element) => {
                if (element) buttons.current.set(tab.id, element);
                else buttons.current.delete(tab.id);
              }}
              type="button"
              role="tab"
              id={`${baseId}-tab-${tab.id}`}
              aria-selected={isSelected}
              aria-controls={`${baseId}-panel-${tab.id}`}
              tabIndex={isSelected ? 0 : -1}
              disabled={tab.disabled}
              className={isSelected ? "tabs__tab tabs__tab--selected" : "tabs__tab"}
              onClick={() => select(tab.id)}
            >
              {tab.label}
            </button>
          );
        })}
      </div>
      {active && (
        <div className="tabs__panel" role="tabpanel" id={`${baseId}-panel-${active.id}`} aria-labelledby={`${baseId}-tab-${active.id}`} tabIndex={0}>
          {active.content}
        </div>
      )}
    </div>
  );
}

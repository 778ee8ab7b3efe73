import { useEffect, useId, useRef, useState, type KeyboardEvent } from "react";
import { Link } from "react-router";

export interface MenuAction {
  key: string;
  label: string;
  /** An in-app path: the item is a link. */
  to?: string;
  onSelect?: () => void;
  danger?: boolean;
  disabled?: boolean;
}

interface Props {
  label: string;
  actions: readonly MenuAction[];
}

/**
 * A menu button: Enter, Space or the arrow keys open it on an item, the arrow
 * keys, Home and End move between items, Escape closes it back onto the
 * button and Tab leaves it closed.
 */
export function ActionsMenu({ label, actions }: Props) {
  const [open, setOpen] = useState(false);
  const [focusIndex, setFocusIndex] = useState(0);
  const menuId = useId();
  const buttonRef = useRef<HTMLButtonElement>(null);
  const rootRef = useRef<HTMLDivElement>(null);
  const itemRefs = useRef<(HTMLElement | null)[]>([]);

  useEffect(() => {
    if (open) itemRefs.current[focusIndex]?.focus();
  }, [open, focusIndex]);

  useEffect(() => {
    if (!open) return;
    const closeOutside = (event: PointerEvent) => {
      if (!rootRef.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("pointerdown", closeOutside);
    return () => document.removeEventListener("pointerdown", closeOutside);
  }, [open]);

  const openAt = (index: number) => {
    setFocusIndex(index);
    setOpen(true);
  };
  const close = (refocus: boolean) => {
    setOpen(false);
    if (refocus) buttonRef.current?.focus();
  };

  const onButtonKeyDown = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (event.key === "ArrowDown" || event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      openAt(0);
    } else if (event.key === "ArrowUp") {
      event.preventDefault();
      openAt(actions.length - 1);
    }
  };

  const onMenuKeyDown = (event: KeyboardEvent<HTMLUListElement>) => {
    const last = actions.length - 1;
    const moves: Record<string, number> = {
      ArrowDown: focusIndex >= last ? 0 : focusIndex + 1,
      ArrowUp: focusIndex <= 0 ? last : focusIndex - 1,
      Home: 0,
      End: last,
    };
    if (event.key in moves) {
      event.preventDefault();
      setFocusIndex(moves[event.key]);
    } else if (event.key === " ") {
      // Space chooses a link item as Enter does.
      event.preventDefault();
      (event.target as HTMLElement).click();
    } else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      close(true);
    } else if (event.key === "Tab") {
      close(false);
    }
  };

  const choose = (action: MenuAction) => {
    if (action.disabled) return;
    close(!action.to);
    action.onSelect?.();
  };

  return (
    <div className="actions-menu" ref={rootRef}>
      <button
        ref={buttonRef}
        type="button"
        className="button button--secondary"
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={open ? menuId : undefined}
        onClick={() => (open ? close(false) : openAt(0))}
        onKeyDown={onButtonKeyDown}
      >
        {label} <span aria-hidden="true">▾</span>
      </button>
      {open && (
        <ul id={menuId} role="menu" aria-label={label} className="actions-menu__list" onKeyDown={onMenuKeyDown}>
          {actions.map((action, index) => {
            const className = `actions-menu__item${action.danger ? " actions-menu__item--danger" : ""}`;
            const common = {
              ref: (element: HTMLElement | null) => {
                itemRefs.current[index] = element;
              },
              role: "menuitem",
              tabIndex: -1,
              className,
              "aria-disabled": action.disabled || undefined,
            };
            return (
              <li key={action.key} role="none">
                {action.to && !action.disabled ? (
                  <Link {...common} to={action.to} onClick={() => choose(action)}>
                    {action.label}
                  </Link>
                ) : (
                  <button {...common} type="button" onClick={() => choose(action)}>
                    {action.label}
                  </button>
                )}
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}

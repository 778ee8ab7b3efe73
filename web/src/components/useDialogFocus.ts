import { useCallback, useEffect, useLayoutEffect, useRef, type MouseEvent } from "react";

const FOCUSABLE = [
  "a[href]",
  "button:not([disabled])",
  "input:not([disabled]):not([type='hidden'])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  "[tabindex]",
].join(",");

function isVisible(element: HTMLElement): boolean {
  if (element.closest("[hidden]")) return false;
  const style = window.getComputedStyle(element);
  return style.display !== "none" && style.visibility !== "hidden";
}

export function focusableWithin(container: HTMLElement): HTMLElement[] {
  return Array.from(container.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (element) => element.tabIndex >= 0 && isVisible(element),
  );
}

let focusClaimedThisCommit = false;

export interface DialogFocusOptions {
  /** Runs before the dialog closes on Escape; answering true keeps it open (the dialog used the key itself). */
  onEscape?: () => boolean;
  /**
   * The content needs Escape to reach the document (a keyboard drag in
   * progress cancels on it there): the dialog then neither closes nor stops
   * the key.
   */
  leavesEscape?: () => boolean;
}

/**
 * Focus rules shared by every modal: the page stops scrolling, focus moves
 * inside (to the element marked data-autofocus, else the dialog), Tab wraps,
 * Escape and a click on the backdrop close, and on close focus returns to
 * where it was.
 */
export function useDialogFocus(onClose: () => void, options: DialogFocusOptions = {}) {
  const dialogRef = useRef<HTMLDivElement | null>(null);
  const closeRef = useRef(onClose);
  const escapeRef = useRef(options.onEscape);
  const leavesEscapeRef = useRef(options.leavesEscape);
  useLayoutEffect(() => {
    closeRef.current = onClose;
    escapeRef.current = options.onEscape;
    leavesEscapeRef.current = options.leavesEscape;
  });

  useEffect(() => {
    const previousFocus = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const previousOverflow = document.body.style.overflow;
    document.body.style.overflow = "hidden";
    const dialog = dialogRef.current;
    const initial = dialog?.querySelector<HTMLElement>("[data-autofocus]");
    // Effects run innermost first: when an outer and an inner dialog open
    // together, the inner one has already taken the focus.
    if (!focusClaimedThisCommit) {
      focusClaimedThisCommit = true;
      queueMicrotask(() => {
        focusClaimedThisCommit = false;
      });
      (initial ?? dialog)?.focus();
    }

    // Keys are heard on the dialog itself: a nested dialog is rendered in its
    // own portal, so its keys never reach the outer dialog's element.
    const onKeyDown = (event: KeyboardEvent) => {
      const current = dialogRef.current;
      if (!current) return;
      if (event.key === "Escape") {
        if (event.defaultPrevented || leavesEscapeRef.current?.()) return;
        event.preventDefault();
        event.stopPropagation();
        if (escapeRef.current?.()) return;
        closeRef.current();
        return;
      }
      if (event.key !== "Tab") return;
      const focusable = focusableWithin(current);
      if (focusable.length === 0) {
        event.preventDefault();
        current.focus();
        return;
      }
      const first = focusable[0]!;
      const last = focusable[focusable.length - 1]!;
      const active = document.activeElement;
      const inside = active instanceof Node && current.contains(active);
      if (event.shiftKey && (active === first || !inside || active === current)) {
        event.preventDefault();
        last.focus();
      } else if (!event.shiftKey && (active === last || !inside)) {
        event.preventDefault();
        first.focus();
      }
    };
    dialog?.addEventListener("keydown", onKeyDown);

    return () => {
      dialog?.removeEventListener("keydown", onKeyDown);
      document.body.style.overflow = previousOverflow;
      if (previousFocus && previousFocus.isConnected) previousFocus.focus();
    };
  }, []);

  /** For the backdrop: a click on the backdrop itself closes, one inside the dialog does not. */
  const onBackdropClick = useCallback((event: MouseEvent<HTMLElement>) => {
    if (event.target === event.currentTarget) closeRef.current();
  }, []);

  return { dialogRef, onBackdropClick };
}

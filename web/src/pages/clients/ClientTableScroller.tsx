import type { ReactNode } from "react";

/** A table that scrolls sideways on narrow screens; a named stop in the tab order so the keyboard can scroll it too. */
export function ClientTableScroller({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="client-table__scroller" role="region" aria-label={label} tabIndex={0}>
      {children}
    </div>
  );
}

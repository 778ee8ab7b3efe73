import type { ReactNode } from "react";

/** A table that scrolls sideways on narrow screens; focusable so the keyboard can scroll it too. */
export function TableScroller({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="dashboard-table__scroller" role="region" aria-label={label} tabIndex={0}>
      {children}
    </div>
  );
}

import type { ReactNode } from "react";

interface Props {
  icon?: ReactNode;
  title: ReactNode;
  description?: ReactNode;
  action?: ReactNode;
}

export function EmptyState({ icon, title, description, action }: Props) {
  return (
    <div className="empty-state">
      {icon && (
        <div className="empty-state__icon" aria-hidden="true">
          {icon}
        </div>
      )}
      <p className="empty-state__title">{title}</p>
      {description && <p className="empty-state__description">{description}</p>}
      {action && <div className="empty-state__action">{action}</div>}
    </div>
  );
}

/** For a list that is empty only because of its filters. */
export function FilteredEmptyState({ message = "No results match your filters.", onClear }: { message?: string; onClear: () => void }) {
  return (
    <EmptyState
      title={message}
      action={
        <button type="button" className="button button--secondary" onClick={onClear}>
          Clear filters
        </button>
      }
    />
  );
}

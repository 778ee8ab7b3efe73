import { useId, type ReactNode } from "react";
import { Tabs } from "./Tabs";

interface HeaderProps {
  title: ReactNode;
  eyebrow?: ReactNode;
  subtitle?: ReactNode;
  badges?: ReactNode;
  actions?: ReactNode;
  back?: { label: string; onBack: () => void };
  wide?: boolean;
}

export function PageHeader({ title, eyebrow, subtitle, badges, actions, back, wide = false }: HeaderProps) {
  return (
    <header className={`page-header ${wide ? "page-header--wide" : "page-header--standard"}`}>
      <div className="page-header__main">
        {back && (
          <button type="button" className="button button--ghost page-header__back" onClick={back.onBack}>
            {back.label}
          </button>
        )}
        {eyebrow && <p className="page-header__eyebrow">{eyebrow}</p>}
        <h1 className="page-header__title">
          {title}
          {badges && <span className="page-header__badges">{badges}</span>}
        </h1>
        {subtitle && <p className="page-header__subtitle">{subtitle}</p>}
      </div>
      {actions && <div className="page-header__actions">{actions}</div>}
    </header>
  );
}

export function PageBody({ children }: { children: ReactNode }) {
  return <div className="page-body">{children}</div>;
}

export function FilterToolbar({ label = "Filters", children }: { label?: string; children: ReactNode }) {
  return (
    <div className="filter-toolbar" role="group" aria-label={label}>
      {children}
    </div>
  );
}

export function StatusSummary({ label, children }: { label: string; children: ReactNode }) {
  const id = useId();
  return (
    <section className="status-summary" aria-labelledby={id}>
      <h2 id={id} className="visually-hidden">
        {label}
      </h2>
      {children}
    </section>
  );
}

/** The page pieces every page is built from. */
export const PageChrome = { Header: PageHeader, Body: PageBody, FilterToolbar, StatusSummary, Tabs };

import type { ReactNode } from "react";

export const sectionAnchor = (id: string) => `client-section-${id}`;

interface Props {
  id: string;
  title: string;
  note?: ReactNode;
  actions?: ReactNode;
  children: ReactNode;
}

/** One workspace section; "Client sections" moves the focus to its heading. */
export function SectionCard({ id, title, note, actions, children }: Props) {
  const headingId = `${sectionAnchor(id)}-title`;
  return (
    <section id={sectionAnchor(id)} className="client-section" aria-labelledby={headingId}>
      <div className="client-section__header">
        <div>
          <h2 id={headingId} className="client-section__title" tabIndex={-1}>
            {title}
          </h2>
          {note && <p className="client-section__note">{note}</p>}
        </div>
        {actions && <div className="client-section__actions">{actions}</div>}
      </div>
      {children}
    </section>
  );
}

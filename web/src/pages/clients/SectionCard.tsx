import type { ReactNode, Ref } from "react";

export const sectionAnchor = (id: string) => `client-section-${id}`;

interface Props {
  id: string;
  title: string;
  note?: ReactNode;
  actions?: ReactNode;
  children: ReactNode;
  /** For a section that hands the focus to its heading once an action in it is done. */
  headingRef?: Ref<HTMLHeadingElement>;
}

/** One workspace section; "Client sections" moves the focus to its heading. */
export function SectionCard({ id, title, note, actions, children, headingRef }: Props) {
  const headingId = `${sectionAnchor(id)}-title`;
  return (
    <section id={sectionAnchor(id)} className="client-section" aria-labelledby={headingId}>
      <div className="client-section__header">
        <div>
          <h2 ref={headingRef} id={headingId} className="client-section__title" tabIndex={-1}>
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

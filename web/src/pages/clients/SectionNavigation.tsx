import type { ReactNode } from "react";
import type { ClientDashboard } from "../../lib/clients/schemas";
import { sectionsFor } from "../../lib/clients/workspace";
import { sectionAnchor } from "./SectionCard";

function jumpTo(id: string) {
  const section = document.getElementById(sectionAnchor(id));
  section?.scrollIntoView?.({ block: "start" });
  // The heading takes the focus so keyboard and screen-reader users land there too.
  document.getElementById(`${sectionAnchor(id)}-title`)?.focus({ preventScroll: true });
}

/** A link that jumps to a workspace section and moves the focus to its heading. */
export function SectionLink({ section, className, children }: { section: string; className?: string; children: ReactNode }) {
  return (
    <a
      className={className}
      href={`#${sectionAnchor(section)}`}
      onClick={(event) => {
        event.preventDefault();
        jumpTo(section);
      }}
    >
      {children}
    </a>
  );
}

export function SectionNavigation({ dashboard }: { dashboard: ClientDashboard }) {
  return (
    <nav className="client-sections" aria-label="Client sections">
      <ul className="client-sections__list">
        {sectionsFor(dashboard).map((section) => (
          <li key={section.id}>
            <SectionLink section={section.id} className="client-sections__link">
              {section.label}
            </SectionLink>
          </li>
        ))}
      </ul>
    </nav>
  );
}

import type { ClientDashboard } from "../../lib/clients/schemas";
import { sectionsFor } from "../../lib/clients/workspace";
import { sectionAnchor } from "./SectionCard";

function jumpTo(id: string) {
  const section = document.getElementById(sectionAnchor(id));
  section?.scrollIntoView?.({ block: "start" });
  // The heading takes the focus so keyboard and screen-reader users land there too.
  document.getElementById(`${sectionAnchor(id)}-title`)?.focus({ preventScroll: true });
}

export function SectionNavigation({ dashboard }: { dashboard: ClientDashboard }) {
  return (
    <nav className="client-sections" aria-label="Client sections">
      <ul className="client-sections__list">
        {sectionsFor(dashboard).map((section) => (
          <li key={section.id}>
            <a
              className="client-sections__link"
              href={`#${sectionAnchor(section.id)}`}
              onClick={(event) => {
                event.preventDefault();
                jumpTo(section.id);
              }}
            >
              {section.label}
            </a>
          </li>
        ))}
      </ul>
    </nav>
  );
}

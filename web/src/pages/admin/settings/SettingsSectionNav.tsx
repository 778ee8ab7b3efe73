import type { MouseEvent } from "react";
import type { SettingsSection } from "../../../lib/admin/orgSettings";

/** Links that jump to each card; the card takes the focus so keyboard and screen-reader users land there too. */
export function SettingsSectionNav({ sections }: { sections: SettingsSection[] }) {
  const jump = (event: MouseEvent<HTMLAnchorElement>, id: string) => {
    const card = document.getElementById(id);
    if (!card) return;
    event.preventDefault();
    card.scrollIntoView?.({ block: "start" });
    card.focus({ preventScroll: true });
  };
  return (
    <nav className="settings-nav" aria-label="Settings sections">
      <ul className="settings-nav__list">
        {sections.map((section) => (
          <li key={section.id}>
            <a className="settings-nav__link" href={`#${section.id}`} onClick={(event) => jump(event, section.id)}>
              {section.label}
            </a>
          </li>
        ))}
      </ul>
    </nav>
  );
}

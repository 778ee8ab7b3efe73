import { useId, type ReactNode } from "react";
import type { SettingsSectionId } from "../../../lib/admin/orgSettings";

interface Props {
  id: SettingsSectionId;
  title: string;
  description?: ReactNode;
  children: ReactNode;
}

/** One card of the settings page; its id is the target of its section link. */
export function SettingsCard({ id, title, description, children }: Props) {
  const headingId = useId();
  return (
    <section id={id} className="admin-card" aria-labelledby={headingId} tabIndex={-1}>
      <h2 id={headingId} className="admin-card__title">
        {title}
      </h2>
      {description && <p className="admin-card__text">{description}</p>}
      {children}
    </section>
  );
}

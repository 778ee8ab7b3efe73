import type { ReactNode } from "react";
import { Banner } from "../../components/Banner";

interface Props {
  id?: string;
  title: string;
  actions?: ReactNode;
  error?: string;
  children: ReactNode;
}

/** A titled card of the console with its own alert banner for failures inside it. */
export function SectionCard({ id, title, actions, error, children }: Props) {
  const titleId = `${id ?? title.replace(/\W+/g, "-").toLowerCase()}-title`;
  return (
    <section id={id} className="platform__card" aria-labelledby={titleId}>
      <div className="platform__card-header">
        <h2 id={titleId} className="platform__card-title">
          {title}
        </h2>
        {actions}
      </div>
      {error && <Banner variant="danger">{error}</Banner>}
      {children}
    </section>
  );
}


import { useId, type ReactNode } from "react";

/** One titled card of the personal settings page. */
export function SettingsCard({ title, intro, aside, children }: { title: string; intro?: ReactNode; aside?: ReactNode; children: ReactNode }) {
  const id = useId();
  return (
    <section className="my-settings__card" aria-labelledby={id}>
      <div className="my-settings__card-header">
        <h2 id={id} className="my-settings__card-title">
          {title}
        </h2>
        {aside}
      </div>
      {intro && <p className="my-settings__intro">{intro}</p>}
      {children}
    </section>
  );
}

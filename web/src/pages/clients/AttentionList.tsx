import { Link } from "react-router";
import type { AttentionItem } from "../../lib/clients/schemas";

/** "Needs attention": drawn only when the Service names something. */
export function AttentionList({ items }: { items: readonly AttentionItem[] }) {
  if (items.length === 0) return null;
  return (
    <section className="client-attention" aria-labelledby="client-attention-title">
      <h2 id="client-attention-title" className="client-attention__title">
        <span aria-hidden="true" className="client-attention__icon">
          ⚠
        </span>
        Needs attention
      </h2>
      <ul className="client-attention__list">
        {items.map((item) => (
          <li key={item.id}>{item.href && item.href.startsWith("/") ? <Link to={item.href}>{item.message}</Link> : item.message}</li>
        ))}
      </ul>
    </section>
  );
}

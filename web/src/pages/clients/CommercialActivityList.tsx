import { activityText } from "../../lib/clients/commercial";
import type { CommercialEvent } from "../../lib/clients/schemas";
import { formatDate } from "../../lib/format/dates";
import { SectionCard } from "./SectionCard";

/** The client's commercial events in the order the Service sent them; nothing when there are none. */
export function CommercialActivityList({ events }: { events: readonly CommercialEvent[] }) {
  if (events.length === 0) return null;
  return (
    <SectionCard id="activity" title="Commercial activity">
      <ol className="client-activity" aria-label="Commercial activity">
        {events.map((event) => (
          <li key={event.id} className="client-activity__item">
            {activityText(event)}
            {/* An instant reads as the viewer's local day. */}
            <span className="client-table__muted"> · {formatDate(event.occurredAt ? new Date(event.occurredAt) : null)}</span>
          </li>
        ))}
      </ol>
    </SectionCard>
  );
}

import { dateAtLocalNoon } from "../../../lib/admin/costRates";
import { formatDayLabel } from "../../../lib/format/dates";
import { DERIVED_SCHEDULE_DATE } from "../../../lib/time/model";

/** A schedule's start as a day label; the derived schedule reads "from the start". */
export function scheduleDateLabel(effectiveFrom: string): string {
  return effectiveFrom === DERIVED_SCHEDULE_DATE ? "from the start" : formatDayLabel(dateAtLocalNoon(effectiveFrom));
}

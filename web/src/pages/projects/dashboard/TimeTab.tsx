import { useMemo } from "react";
import { KpiCard } from "../../../components/KpiCard";
import { MoneyValue } from "../../../components/MoneyValue";
import { effectiveBucketStart } from "../../../lib/projects/histogram";
import { hoursText } from "../../../lib/projects/hoursText";
import type { EntryFilters } from "../../../lib/projects/timeEntriesTable";
import type { DashboardView } from "./dashboardContext";
import { EntriesTable } from "./EntriesTable";
import { Histogram } from "./Histogram";

interface Props {
  view: DashboardView;
  filters: EntryFilters;
  onFilters: (filters: EntryFilters) => void;
  /** The viewer chose a bucket (or all of them) since the page opened. */
  bucketPicked: boolean;
}

export function TimeTab({ view, filters: stored, onFilters, bucketPicked }: Props) {
  const { totals, histogram, invoices } = view.dashboard;
  const invoicesOn = view.enabled("invoices");
  const bucketStart = effectiveBucketStart(stored.bucketStart, histogram, bucketPicked);
  const filters = useMemo(() => ({ ...stored, bucketStart }), [stored, bucketStart]);

  const entries = useMemo(() => {
    const buckets = bucketStart === undefined ? histogram : histogram.filter((b) => b.start === bucketStart);
    return buckets.flatMap((b) => b.entries);
  }, [histogram, bucketStart]);
  const allEntries = useMemo(() => histogram.flatMap((b) => b.entries), [histogram]);
  const lastInvoice = invoices[0];

  return (
    <div className="dashboard-tab">
      <div className="dashboard-kpis">
        <KpiCard label="Total" value={hoursText(totals.totalSeconds)} />
        {invoicesOn && <KpiCard label="Invoiced time" value={hoursText(totals.invoicedSeconds)} />}
        {invoicesOn && <KpiCard label="Uninvoiced time" value={hoursText(totals.uninvoicedSeconds)} />}
        <KpiCard label="Billable amount" value={<MoneyValue minor={totals.billableAmountMinor} currency={totals.currency} />} />
      </div>
      <Histogram
        buckets={histogram}
        split={invoicesOn}
        selectedStart={bucketStart}
        lastInvoiceDate={lastInvoice ? (lastInvoice.invoiceDate ?? lastInvoice.createdAt) : null}
        onSelect={(start) => onFilters({ ...filters, bucketStart: bucketStart === start ? undefined : start })}
      />
      <EntriesTable view={view} entries={entries} allEntries={allEntries} filters={filters} onFilters={onFilters} />
    </div>
  );
}

import { barParts, bucketIndexOf, largestBucket } from "../../../lib/projects/histogram";
import { hoursText } from "../../../lib/projects/hoursText";
import type { HistogramBucket } from "../../../lib/projects/dashboardApi";

interface Props {
  buckets: HistogramBucket[];
  /** Draw invoiced and uninvoiced parts. */
  split: boolean;
  selectedStart: string | undefined;
  lastInvoiceDate: string | null;
  onSelect: (start: string) => void;
}

/** One button per time bucket; the pressed one filters the entry table. */
export function Histogram({ buckets, split, selectedStart, lastInvoiceDate, onSelect }: Props) {
  const largest = largestBucket(buckets);
  const invoiceBucket = bucketIndexOf(buckets, lastInvoiceDate);
  if (buckets.length === 0) return null;
  return (
    <div className="histogram" role="group" aria-label="Time by period">
      {buckets.map((bucket, index) => {
        const parts = barParts(bucket, largest);
        const tip = `${bucket.start} – ${bucket.end}: ${hoursText(bucket.seconds)}`;
        const selected = bucket.start === selectedStart;
        return (
          <div className="histogram__column" key={bucket.start}>
            {index === invoiceBucket && <span className="histogram__marker">Last invoice raised here</span>}
            <button
              type="button"
              className={selected ? "histogram__bar histogram__bar--selected" : "histogram__bar"}
              title={tip}
              aria-label={tip}
              aria-pressed={selected}
              onClick={() => onSelect(bucket.start)}
            >
              {split && <span className="histogram__part histogram__part--invoiced" style={{ height: `${parts.invoiced}px` }} />}
              <span className="histogram__part" style={{ height: `${split ? parts.uninvoiced : parts.invoiced + parts.uninvoiced}px` }} />
            </button>
          </div>
        );
      })}
    </div>
  );
}

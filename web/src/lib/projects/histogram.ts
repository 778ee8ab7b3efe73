// The Time tab's histogram: bar heights, the bucket chosen on load and the
// bucket an invoice date falls in. Pure.

export const BAR_MAX_PX = 145;
export const BAR_MIN_PX = 8;

export interface BucketSpan {
  start: string;
  end: string;
  seconds: number;
}

/** Height of a bar; a histogram without time (largest 0) draws every bar at the minimum. */
export function barHeight(seconds: number, largestSeconds: number): number {
  if (!(largestSeconds > 0)) return BAR_MIN_PX;
  return Math.max(BAR_MIN_PX, (seconds / largestSeconds) * BAR_MAX_PX);
}

/** The invoiced and uninvoiced parts of a bar, in pixels, adding up to its height. */
export function barParts(bucket: { seconds: number; invoicedSeconds: number }, largestSeconds: number): { invoiced: number; uninvoiced: number } {
  const height = barHeight(bucket.seconds, largestSeconds);
  if (!(bucket.seconds > 0)) return { invoiced: 0, uninvoiced: height };
  const invoiced = (Math.min(bucket.invoicedSeconds, bucket.seconds) / bucket.seconds) * height;
  return { invoiced, uninvoiced: height - invoiced };
}

export function largestBucket(buckets: readonly BucketSpan[]): number {
  return buckets.reduce((largest, bucket) => Math.max(largest, bucket.seconds), 0);
}

/** Index of the bucket selected on load: the latest with time, else the last; -1 without buckets. */
export function initialBucketIndex(buckets: readonly BucketSpan[]): number {
  for (let index = buckets.length - 1; index >= 0; index -= 1) {
    if (buckets[index]!.seconds > 0) return index;
  }
  return buckets.length - 1;
}

/** Index of the bucket whose dates hold `date` (an ISO date or instant); -1 when none does. */
export function bucketIndexOf(buckets: readonly BucketSpan[], date: string | null | undefined): number {
  if (!date) return -1;
  const day = date.slice(0, 10);
  return buckets.findIndex((bucket) => bucket.start.slice(0, 10) <= day && day <= bucket.end.slice(0, 10));
}

/**
 * The bucket the entry table shows. Until the viewer picks one (or all) the
 * stored choice holds while its bucket still exists, else the one chosen on
 * load; after a pick, undefined means every bucket.
 */
export function effectiveBucketStart(stored: string | undefined, buckets: readonly BucketSpan[], picked: boolean): string | undefined {
  if (picked) return stored;
  if (stored !== undefined && buckets.some((bucket) => bucket.start === stored)) return stored;
  return buckets[initialBucketIndex(buckets)]?.start;
}

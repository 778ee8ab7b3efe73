import { barHeight, barParts, bucketIndexOf, effectiveBucketStart, initialBucketIndex, largestBucket } from "./histogram";

const bucket = (start: string, end: string, seconds: number) => ({ start, end, seconds });

test.each([
  [3600, 3600, 145],
  [1800, 3600, 72.5],
  [1, 3600, 8],
  [0, 3600, 8],
  [0, 0, 8],
])("a bucket of %i s beside a largest of %i s is %f px tall", (seconds, largest, px) => {
  expect(barHeight(seconds, largest)).toBe(px);
});

test("an empty histogram draws every bar at 8 px, never NaN", () => {
  const buckets = [bucket("2026-03-02", "2026-03-08", 0), bucket("2026-03-09", "2026-03-15", 0)];
  const largest = largestBucket(buckets);
  for (const b of buckets) {
    expect(barParts({ seconds: b.seconds, invoicedSeconds: 0 }, largest)).toEqual({ invoiced: 0, uninvoiced: 8 });
  }
});

test("the invoiced and uninvoiced parts add up to the bar", () => {
  expect(barParts({ seconds: 3600, invoicedSeconds: 900 }, 3600)).toEqual({ invoiced: 36.25, uninvoiced: 108.75 });
});

test.each([
  ["the latest with time", [5, 0, 7, 0], 2],
  ["the last when none has time", [0, 0, 0], 2],
  ["none without buckets", [], -1],
])("the bucket chosen on load is %s", (_, seconds, index) => {
  expect(initialBucketIndex(seconds.map((s, i) => bucket(`2026-03-0${i + 1}`, `2026-03-0${i + 1}`, s)))).toBe(index);
});

test.each([
  ["2026-03-10", 1],
  ["2026-03-09T23:00:00Z", 1],
  ["2026-03-08", 0],
  ["2026-04-01", -1],
  [null, -1],
])("an invoice dated %j sits on bucket %i", (date, index) => {
  const buckets = [bucket("2026-03-02", "2026-03-08", 1), bucket("2026-03-09", "2026-03-15", 1)];
  expect(bucketIndexOf(buckets, date)).toBe(index);
});

describe("the bucket the table shows", () => {
  const buckets = [bucket("2026-03-02", "2026-03-08", 5), bucket("2026-03-09", "2026-03-15", 0)];
  test.each([
    ["nothing stored, nothing picked: the latest with time", undefined, false, "2026-03-02"],
    ["a stored bucket that still exists", "2026-03-09", false, "2026-03-09"],
    ["a stored bucket that is gone: the latest with time", "2025-01-06", false, "2026-03-02"],
    ["all buckets once picked", undefined, true, undefined],
    ["a picked bucket", "2026-03-09", true, "2026-03-09"],
  ])("%s", (_, stored, picked, expected) => {
    expect(effectiveBucketStart(stored, buckets, picked)).toBe(expected);
  });

  test("no buckets, no bucket", () => {
    expect(effectiveBucketStart(undefined, [], false)).toBeUndefined();
  });
});

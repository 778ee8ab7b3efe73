#pragma once
// The time histogram of a project dashboard: consecutive buckets from the
// first logged day to today (or the last logged day when later), a week each
// from the organisation's week start, or a calendar month each when that
// would be more than 26 weeks. Pure.
#include <cstdint>
#include <vector>

#include "domain/records.h"
#include "util/dates.h"

namespace velmora {

constexpr std::int64_t kMaxWeeklyBuckets = 26;

struct TimeBucket {
  DayNumber start = 0, end = 0;  // inclusive
  std::int64_t seconds = 0, invoicedSeconds = 0, uninvoicedSeconds = 0;
  std::vector<std::size_t> entries;  // positions in the entries given, in their order
};

std::vector<TimeBucket> bucketTime(const std::vector<TimeEntry>& entries, DayNumber today, int weekStartDay,
                                   Millis now);

}  // namespace velmora

/*
 * Groups time entries into consecutive date buckets for a histogram. Each entry's day is parsed,
 * and the span is widened so it always includes today. Buckets are a week each from the week
 * start, or a calendar month each when there would be too many weeks. Each entry then lands in its
 * bucket, which adds its counted seconds and records the entry's index.
 */
#include "domain/dashboard.h"

#include <algorithm>
#include <string>

#include "domain/budget.h"

namespace velmora {

namespace {

// Reads the year from characters 0–3 and the month from 5–6 of the formatted date, then returns
// day 1 of that month.
DayNumber monthStartOf(DayNumber day) {
  const std::string d = formatDate(day);
  return daysFromCivil(std::stoi(d.substr(0, 4)), static_cast<unsigned>(std::stoi(d.substr(5, 2))), 1);
}

DayNumber nextMonthStart(DayNumber monthStart) {
  const std::string d = formatDate(monthStart);
  const int year = std::stoi(d.substr(0, 4));
  const unsigned month = static_cast<unsigned>(std::stoi(d.substr(5, 2)));
  // December rolls over to January 1 of the next year.
  return month == 12 ? daysFromCivil(year + 1, 1, 1) : daysFromCivil(year, month + 1, 1);
}

}  // namespace

std::vector<TimeBucket> bucketTime(const std::vector<TimeEntry>& entries, DayNumber today, int weekStartDay,
                                   Millis now) {
  std::vector<DayNumber> days;
  days.reserve(entries.size());
  DayNumber first = today, last = today;
  for (const auto& e : entries) {
    // An entry whose date does not parse is counted on today.
    const auto day = parseDate(e.spentDate).value_or(today);
    days.push_back(day);
    first = std::min(first, day);
    last = std::max(last, day);
  }
  std::vector<TimeBucket> buckets;
  const DayNumber firstWeek = weekStartOf(first, weekStartDay);
  // Counts weeks inclusively. With the first week starting on W and the last on W+182, 182/7+1 =
  // 27, which exceeds 26, so months are used.
  const bool monthly = (weekStartOf(last, weekStartDay) - firstWeek) / 7 + 1 > kMaxWeeklyBuckets;
  if (monthly) {
    for (DayNumber m = monthStartOf(first); m <= last; m = nextMonthStart(m))
      buckets.push_back({m, nextMonthStart(m) - 1, 0, 0, 0, {}});
  } else {
    for (DayNumber w = firstWeek; w <= last; w += 7) buckets.push_back({w, w + 6, 0, 0, 0, {}});
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Buckets are in date order and of known bounds: find by binary search.
    const auto it = std::upper_bound(buckets.begin(), buckets.end(), days[i],
                                     [](DayNumber d, const TimeBucket& b) { return d < b.start; });
    // upper_bound returns the first bucket starting after the day, so the one before it contains
    // the day. This relies on the first bucket starting on or before the earliest day.
    auto& b = *(it - 1);
    const auto seconds = countedSeconds(entries[i], now);
    b.seconds += seconds;
    (entries[i].invoiceId ? b.invoicedSeconds : b.uninvoicedSeconds) += seconds;
    b.entries.push_back(i);
  }
  return buckets;
}

}  // namespace velmora

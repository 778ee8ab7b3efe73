// Pure rules behind the project pages: name folding, instants, buckets.
#include <gtest/gtest.h>

#include "domain/dashboard.h"
#include "util/dates.h"
#include "util/fold.h"

namespace velmora {
namespace {

// Each pair folds to equal strings exactly when same is true: width variants, odd spaces at the
// ends and ligatures fold together, while a trailing plural or accented letters do not.
TEST(ProjectRules, NamesFoldByNfkcAndEnglishLowerCase) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"Design", "design ", true},
      {"Design", "\xEF\xBC\xA4\xEF\xBD\x85sign", true},  // full-width D and e
      {"\xE2\x80\x83" "Build\xE3\x80\x80", "build", true},  // em space, ideographic space
      {"\xEF\xAC\x81nance", "finance", true},             // the fi ligature
      {"Design", "Designs", false},
      {"R\xC3\xA9sum\xC3\xA9", "resume", false},          // accents are kept
  };
  for (const auto& c : cases) EXPECT_EQ(foldName(c.a) == foldName(c.b), c.same) << c.a << " / " << c.b;
  EXPECT_EQ(trimmed("  Apollo \t"), "Apollo");
  // Code points, not bytes, are counted: a five-byte string holding three code points gives 3.
  EXPECT_EQ(codePointCount("\xC3\xA9t\xC3\xA9"), 3u);
}

// The three zone forms name one instant, and a fraction of .5 adds 500 ms; a missing zone, an
// impossible day, hour 24 or a space in place of T each give nullopt.
TEST(ProjectRules, InstantsWithZones) {
  struct Case {
    const char* text;
    std::optional<Millis> ms;
  } cases[] = {
      {"2026-06-08T22:00:00.000Z", 1780956000000},
      {"2026-06-09T00:00:00+02:00", 1780956000000},
      {"2026-06-08T17:00-05:00", 1780956000000},
      {"2026-06-08T22:00:00.5Z", 1780956000500},
      {"2026-06-08T22:00:00", std::nullopt},
      {"2026-02-30T00:00:00Z", std::nullopt},
      {"2026-06-08T24:00:00Z", std::nullopt},
      {"2026-06-08 22:00:00Z", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseInstant(c.text), c.ms) << c.text;
}

// Buckets run without gaps from the earliest entry's bucket through one that covers the latest
// entry, even past the given day. Here there are three weekly buckets: the first holds 100 + 300 =
// 400 seconds, 300 of them invoiced; the middle one is empty; the last holds only entry 1.
TEST(ProjectRules, BucketsCoverEveryEntryWithNoGaps) {
  const auto day = [](const char* d) { return *parseDate(d); };
  std::vector<TimeEntry> entries(3);
  entries[0].spentDate = "2026-06-03";
  entries[0].hoursSeconds = 100;
  entries[1].spentDate = "2026-06-20";  // after today: the range reaches it
  entries[1].hoursSeconds = 200;
  entries[2].spentDate = "2026-06-01";
  entries[2].hoursSeconds = 300;
  entries[2].invoiceId = "inv";
  const auto buckets = bucketTime(entries, day("2026-06-09"), 1, 0);
  ASSERT_EQ(buckets.size(), 3u);
  EXPECT_EQ(formatDate(buckets[0].start), "2026-06-01");
  EXPECT_EQ(buckets[0].seconds, 400);
  EXPECT_EQ(buckets[0].invoicedSeconds, 300);
  EXPECT_EQ(buckets[1].seconds, 0);
  EXPECT_EQ(formatDate(buckets[2].end), "2026-06-21");
  EXPECT_EQ(buckets[2].entries, std::vector<std::size_t>{1});

  // No time at all: the current week alone.
  const auto empty = bucketTime({}, day("2026-06-09"), 1, 0);
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(formatDate(empty[0].start), "2026-06-08");

  // Exactly 26 weeks stay weekly; 27 become months.
  std::vector<TimeEntry> old(1);
  old[0].spentDate = formatDate(day("2026-06-08") - 25 * 7);
  // An entry 25 weeks before the current week's start gives 26 weekly buckets, the current week
  // included; one week further back switches to monthly buckets that cover whole months.
  EXPECT_EQ(bucketTime(old, day("2026-06-09"), 1, 0).size(), 26u);
  old[0].spentDate = formatDate(day("2026-06-08") - 26 * 7);
  const auto months = bucketTime(old, day("2026-06-09"), 1, 0);
  EXPECT_EQ(formatDate(months.front().start), "2025-12-01");
  EXPECT_EQ(formatDate(months.back().end), "2026-06-30");
}

}  // namespace
}  // namespace velmora

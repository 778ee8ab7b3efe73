#pragma once
// Calendar and clock arithmetic on plain integers: no time-zone database and
// no global state except the guarded lookup in localDateIn.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Days since 1970-01-01 (may be negative).
using DayNumber = std::int64_t;
// Milliseconds since the Unix epoch.
using Millis = std::int64_t;

DayNumber daysFromCivil(int year, unsigned month, unsigned day);
std::string formatDate(DayNumber days);
// Strict YYYY-MM-DD with a real calendar day.
std::optional<DayNumber> parseDate(std::string_view text);
// 1 = Monday ... 7 = Sunday.
int isoWeekday(DayNumber days);
DayNumber weekStartOf(DayNumber day, int weekStartDay);

std::string formatInstant(Millis ms);
// HH:MM or HH:MM:SS, 24-hour; answers seconds since midnight.
std::optional<int> parseTimeOfDay(std::string_view text);

Millis systemNowMillis();
DayNumber utcDayOf(Millis ms);
// The calendar day in an IANA zone; unknown or malformed zones count as UTC.
DayNumber localDateIn(const std::string& timezone, Millis ms);
bool isPlausibleTimezone(std::string_view tz);
// A zone this machine's time-zone database knows (any plausible name when
// the machine has no such database).
bool isKnownTimezone(std::string_view tz);

}  // namespace velmora

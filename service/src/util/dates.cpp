/*
 * Converts between day numbers counted from 1970-01-01 and proleptic Gregorian dates. On top of
 * that it provides strict date and time-of-day parsing, ISO weekdays, week starts, and millisecond
 * instants formatted as UTC text. All the calendar work is integer arithmetic on 400-year eras.
 * Only localDateIn touches process state: it sets TZ under a mutex so the C library can report a
 * zone's local date. JsonWriter::instant is defined here so that it can call formatInstant.
 */
#include "util/dates.h"
#include "util/json_writer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>

namespace velmora {

// Years are shifted to start in March, so the leap day falls at the end. An era is 400 years,
// which is 146097 days, and (y - 399) / 400 floors negative years. Worked example for 1970-03-01:
// y=1970, era=4, yoe=370, mp=0, doy=0, doe=135050+92-3=135139. That gives 584388+135139-719468=59,
// which is 31 days of January plus 28 of February.
DayNumber daysFromCivil(int year, unsigned month, unsigned day) {
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned mp = month > 2 ? month - 3 : month + 9;
  const unsigned doy = (153 * mp + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<DayNumber>(era) * 146097 + static_cast<DayNumber>(doe) - 719468;
}

namespace {
struct Civil {
  int year;
  unsigned month;
  unsigned day;
};

// Inverts daysFromCivil. It finds the era, removes the leap-day corrections to get the year of the
// era, then finds the March-based month. Shifted months 10 and 11 are January and February, so
// they add one to the year.
Civil civilFromDays(DayNumber z) {
  z += 719468;
  const DayNumber era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const auto y = static_cast<int>(static_cast<DayNumber>(yoe) + era * 400 + (m <= 2 ? 1 : 0));
  return {y, m, d};
}

// Empty text is rejected, so a missing field never reads as zero.
bool digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return !s.empty();
}

// Callers here pass at most four digits, so the int cannot overflow.
int toInt(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

// month must be 1 to 12. By the Gregorian rule, 1900 has 28 days in February and 2000 has 29.
unsigned daysInMonth(int year, unsigned month) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}
}  // namespace

namespace {
// Writes v as exactly `width` digits ending at out[width - 1].
void digitsInto(char* out, int width, long long v) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
}
}  // namespace

// digitsInto writes exactly four unsigned digits, so years outside 0 to 9999 take the snprintf
// path, which can show a sign or a fifth digit.
std::string formatDate(DayNumber days) {
  const Civil c = civilFromDays(days);
  if (c.year < 0 || c.year > 9999) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", c.year, c.month, c.day);
    return buf;
  }
  std::string out(10, '-');
  digitsInto(&out[0], 4, c.year);
  digitsInto(&out[5], 2, c.month);
  digitsInto(&out[8], 2, c.day);
  return out;
}

// The day is checked against the real month length, so "2023-02-29" is rejected while "2024-02-29"
// passes.
std::optional<DayNumber> parseDate(std::string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
  const auto ys = t.substr(0, 4), ms = t.substr(5, 2), ds = t.substr(8, 2);
  if (!digits(ys) || !digits(ms) || !digits(ds)) return std::nullopt;
  const int y = toInt(ys);
  const auto m = static_cast<unsigned>(toInt(ms));
  const auto d = static_cast<unsigned>(toInt(ds));
  if (m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return std::nullopt;
  return daysFromCivil(y, m, d);
}

int isoWeekday(DayNumber days) {
  // 1970-01-01 was a Thursday (ISO 4).
  const DayNumber r = ((days + 3) % 7 + 7) % 7;
  return static_cast<int>(r) + 1;
}

// weekStartDay uses ISO numbering. On a Wednesday (3), a Monday start goes back 2 days and a
// Sunday start (7) goes back (3-7+7)%7=3 days.
DayNumber weekStartOf(DayNumber day, int weekStartDay) {
  const int d = isoWeekday(day);
  return day - ((d - weekStartDay + 7) % 7);
}

std::string formatInstant(Millis ms) {
  // Called for every timestamp of every reply: no format parsing.
  const DayNumber day = (ms >= 0 ? ms : ms - 86399999) / 86400000;
  const Millis rest = ms - day * 86400000;
  std::string out = formatDate(day);
  // Room for the 14 characters "THH:MM:SS.mmmZ" after the date.
  out.resize(out.size() + 14);
  char* p = &out[out.size() - 14];
  p[0] = 'T';
  digitsInto(p + 1, 2, rest / 3600000);
  p[3] = ':';
  digitsInto(p + 4, 2, rest / 60000 % 60);
  p[6] = ':';
  digitsInto(p + 7, 2, rest / 1000 % 60);
  p[9] = '.';
  digitsInto(p + 10, 3, rest % 1000);
  p[13] = 'Z';
  return out;
}

JsonWriter& JsonWriter::instant(std::int64_t ms) {
  separate();
  out_.push_back('"');
  out_ += formatInstant(ms);
  out_.push_back('"');
  return *this;
}

// The hour may have one or two digits, but minutes and seconds need exactly two. For example,
// "9:05:30" gives 32400+300+30=32730, while "9:5" is rejected.
std::optional<int> parseTimeOfDay(std::string_view t) {
  const auto colon = t.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon > 2) return std::nullopt;
  const auto hs = t.substr(0, colon);
  auto rest = t.substr(colon + 1);
  std::string_view ss;
  if (rest.size() == 5 && rest[2] == ':') {
    ss = rest.substr(3, 2);
    rest = rest.substr(0, 2);
  } else if (rest.size() != 2) {
    return std::nullopt;
  }
  if (!digits(hs) || !digits(rest) || (!ss.empty() && !digits(ss))) return std::nullopt;
  const int h = toInt(hs), m = toInt(rest), s = ss.empty() ? 0 : toInt(ss);
  if (h > 23 || m > 59 || s > 59) return std::nullopt;
  return h * 3600 + m * 60 + s;
}

Millis systemNowMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Uses the same floor division as formatInstant, so negative instants fall on the earlier day.
DayNumber utcDayOf(Millis ms) { return (ms >= 0 ? ms : ms - 86399999) / 86400000; }

// Rejecting a leading '/' and any ".." keeps the name a relative path below the zoneinfo directory
// once the two are joined.
bool isPlausibleTimezone(std::string_view tz) {
  if (tz.empty() || tz.size() > 64 || tz.front() == '/' || tz.find("..") != std::string_view::npos)
    return false;
  for (char c : tz) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '/' || c == '_' || c == '-' || c == '+';
    if (!ok) return false;
  }
  return true;
}

bool isKnownTimezone(std::string_view tz) {
  if (!isPlausibleTimezone(tz)) return false;
  if (tz == "UTC") return true;
  const std::filesystem::path root = "/usr/share/zoneinfo";
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) return true;
  return std::filesystem::is_regular_file(root / std::string(tz), ec);
}

DayNumber localDateIn(const std::string& timezone, Millis ms) {
  // A zone with no file in the database is treated as UTC instead of failing.
  if (timezone == "UTC" || !isPlausibleTimezone(timezone) ||
      !std::filesystem::exists("/usr/share/zoneinfo/" + timezone))
    return utcDayOf(ms);
  // The C library reads the zone from TZ; no other code in the process uses
  // local time, and this lock keeps concurrent look-ups from interleaving.
  static std::mutex lock;
  std::lock_guard guard(lock);
  // The old value is copied before setenv, because setenv may invalidate the pointer that getenv
  // returned.
  const char* previous = std::getenv("TZ");
  const std::string saved = previous ? previous : "";
  setenv("TZ", timezone.c_str(), 1);
  tzset();
  const std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm local{};
  localtime_r(&secs, &local);
  // TZ is restored and tzset runs again, so later local-time calls see the original zone.
  if (previous) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
  // tm_year counts from 1900 and tm_mon from 0.
  return daysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                       static_cast<unsigned>(local.tm_mday));
}

}  // namespace velmora

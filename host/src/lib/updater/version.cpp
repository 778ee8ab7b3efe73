/*
 * Parses semantic version text into Version and orders two versions by precedence. Parsing drops
 * an optional leading "v", validates and discards build data after '+', and splits off the
 * pre-release after the first '-'. It then requires exactly three numeric core parts without
 * leading zeros. compare relies on parse having refused leading zeros in numeric pre-release
 * parts.
 */
#include "lib/updater/version.hpp"

#include <algorithm>
#include <charconv>

namespace orvane_desktop_lib::updater {

namespace {

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<unsigned long long> number(std::string_view s) {
  // "0" is accepted, but "01" is refused.
  if (!all_digits(s) || (s.size() > 1 && s.front() == '0')) return std::nullopt;
  unsigned long long value = 0;
  // A value too large for unsigned long long makes from_chars report an error, so the part is
  // refused.
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Empty pieces are kept: "1..2" gives "1", "", "2", and an empty text gives one empty piece, so
// callers refuse empty identifiers.
std::vector<std::string_view> split(std::string_view s, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    auto at = s.find(separator);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

bool valid_identifier(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  if (text.starts_with('v')) text.remove_prefix(1);
  // Build data is cut off before looking for '-', so "1.0.0+b-1" has no pre-release.
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    for (auto part : split(text.substr(plus + 1), '.'))
      if (!valid_identifier(part)) return std::nullopt;
    text = text.substr(0, plus);
  }
  std::string_view pre;
  // Only the first dash splits; "1.0.0-rc-1" has the single pre-release identifier "rc-1".
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    pre = text.substr(dash + 1);
    if (pre.empty()) return std::nullopt;
    text = text.substr(0, dash);
  }
  auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  auto major = number(core[0]), minor = number(core[1]), patch = number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  Version version{*major, *minor, *patch, {}};
  if (!pre.empty()) {
    for (auto part : split(pre, '.')) {
      // A numeric identifier with a leading zero, such as "01", or one too large to parse is
      // refused.
      if (!valid_identifier(part) || (all_digits(part) && !number(part))) return std::nullopt;
      version.pre_release.emplace_back(part);
    }
  }
  return version;
}

std::strong_ordering compare(const Version& a, const Version& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // A version without a pre-release ranks above one with a pre-release: for "1.0.0" against
  // "1.0.0-rc.1", true <=> false is greater.
  if (a.pre_release.empty() || b.pre_release.empty()) {
    return a.pre_release.empty() <=> b.pre_release.empty();
  }
  for (std::size_t i = 0; i < std::min(a.pre_release.size(), b.pre_release.size()); ++i) {
    const auto& x = a.pre_release[i];
    const auto& y = b.pre_release[i];
    const bool x_numeric = all_digits(x), y_numeric = all_digits(y);
    if (x_numeric && y_numeric) {
      // Comparing lengths first avoids converting the text to numbers: "10" against "9" is longer,
      // so greater.
      if (auto c = x.size() <=> y.size(); c != 0) return c;  // no leading zeros, so longer is larger
      if (auto c = x <=> y; c != 0) return c;
    } else if (x_numeric != y_numeric) {
      // A numeric identifier sorts below an alphanumeric one.
      return x_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = x <=> y; c != 0) {
      return c;
    }
  }
  // When all shared identifiers are equal, more identifiers rank higher: "rc.1" is less than
  // "rc.1.1".
  return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace orvane_desktop_lib::updater

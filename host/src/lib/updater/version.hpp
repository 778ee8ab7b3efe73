#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane_desktop_lib::updater {

// A semantic version: MAJOR.MINOR.PATCH with an optional pre-release after
// "-" and build data after "+" (ignored when comparing). A leading "v" is
// allowed, as release tags often carry one.
struct Version {
  unsigned long long major = 0;
  unsigned long long minor = 0;
  unsigned long long patch = 0;
  std::vector<std::string> pre_release;
};

std::optional<Version> parse_version(std::string_view text);

// Semantic-version precedence: a pre-release sorts before its release;
// numeric identifiers compare as numbers and before alphanumeric ones.
std::strong_ordering compare(const Version& a, const Version& b);

}  // namespace orvane_desktop_lib::updater

/*
 * Picks out launch arguments that are URLs of the program's own scheme; deep_links_among filters a
 * list with is_deep_link, keeping order and duplicates.
 */
#include "lib/auth_deeplink/deep_link.hpp"

#include <algorithm>
#include <cctype>

namespace orvane_desktop_lib::auth_deeplink {

bool is_deep_link(std::string_view argument) {
  // The size check keeps the colon's index in range; the scheme plus ":" with nothing after it
  // still counts.
  if (argument.size() <= kUrlScheme.size() || argument[kUrlScheme.size()] != ':') return false;
  // Only the argument's characters are lowercased, so the match ignores case because kUrlScheme is
  // all lowercase.
  return std::equal(kUrlScheme.begin(), kUrlScheme.end(), argument.begin(), [](char a, char b) {
    return a == std::tolower(static_cast<unsigned char>(b));
  });
}

std::vector<std::string> deep_links_among(const std::vector<std::string>& arguments) {
  std::vector<std::string> links;
  std::copy_if(arguments.begin(), arguments.end(), std::back_inserter(links),
               [](const std::string& argument) { return is_deep_link(argument); });
  return links;
}

}  // namespace orvane_desktop_lib::auth_deeplink

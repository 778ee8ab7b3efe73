#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane_desktop_lib::auth_deeplink {

inline constexpr std::string_view kUrlScheme = "velmoratime";

// Whether a launch argument is a URL of the program's own scheme.
bool is_deep_link(std::string_view argument);

// The deep-link URLs among a launch's arguments, in order.
std::vector<std::string> deep_links_among(const std::vector<std::string>& arguments);

}  // namespace orvane_desktop_lib::auth_deeplink

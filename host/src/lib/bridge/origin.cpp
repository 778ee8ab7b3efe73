/*
 * Decides what pages and URLs may do. A page may use the bridge only in the main or popover window
 * and only when its URL is on the embedded origin. Navigation either stays in the window, goes to
 * the system opener, or is refused.
 */
#include "lib/bridge/origin.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace orvane_desktop_lib::bridge {

namespace {

bool starts_with_ci(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

bool is_embedded_origin(std::string_view url) {
  // The origin must be followed by the end, '/', '?' or '#', so a longer host that merely begins
  // with the origin's text is rejected.
  if (!url.starts_with(kAppOrigin)) return false;
  auto rest = url.substr(kAppOrigin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

bool is_bridge_window(std::string_view window_label) {
  return window_label == "main" || window_label == "popover";
}

bool may_use_bridge(std::string_view window_label, std::string_view page_url) {
  return is_bridge_window(window_label) && is_embedded_origin(page_url);
}

bool delivers_event(platform::EventTarget target, std::string_view window_label, std::string_view page_url) {
  // Popover-only events reach the popover window alone, and there only on the embedded origin.
  if (target == platform::EventTarget::popover_only && window_label != "popover") return false;
  return may_use_bridge(window_label, page_url);
}

bool is_openable_url(std::string_view url) {
  // "http://" and "https://" need a host; a bare "http:" is no web address.
  for (std::string_view prefix : {"http://", "https://"}) {
    if (starts_with_ci(url, prefix) && url.size() > prefix.size()) return true;
  }
  // 7 is the length of "mailto:", so the bare prefix with no address is refused.
  return starts_with_ci(url, "mailto:") && url.size() > 7;
}

NavigationDecision decide_navigation(std::string_view url) {
  if (is_embedded_origin(url)) return NavigationDecision::load_in_window;
  if (is_openable_url(url)) return NavigationDecision::open_externally;
  return NavigationDecision::refuse;
}

}  // namespace orvane_desktop_lib::bridge

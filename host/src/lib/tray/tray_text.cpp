/*
 * Produces the tray's text: the product name and "Open" URL, which depend on whether the build
 * points at the development host, the elapsed-time title, the tooltip, and the menu items built
 * from a copy of the timer mirror. All of these functions are pure and work from copies, so the
 * controller can call them without holding the lock.
 */
#include "lib/tray/tray_text.hpp"

#include <cstdio>

namespace orvane_desktop_lib::tray {

bool is_development_build(const config::BuildConfig& config) {
  // This is a substring test. Any service URL that contains the development host text counts as a
  // development build.
  return !config.dev_web_host.empty() && config.service_base_url.find(config.dev_web_host) != std::string::npos;
}

std::string product_name(const config::BuildConfig& config) {
  return is_development_build(config) ? config.product_name + " DEV" : config.product_name;
}

std::string open_url(const config::BuildConfig& config) {
  return is_development_build(config) ? config.dev_web_origin : config.web_origin;
}

std::string format_title(std::uint64_t seconds) {
  char text[48];
  // Examples: 754 seconds gives "12:34", and 3723 gives "1:02:03". Minutes are not padded below an
  // hour and hours are never padded, so 7 seconds gives "0:07".
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned long long>(seconds / 60 % 60), static_cast<unsigned long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
  }
  return text;
}

std::optional<std::string> title_for(const timer::TimerState& state, std::chrono::steady_clock::time_point now) {
  if (!state.recording) return std::nullopt;
  return format_title(timer::elapsed_seconds(state, now));
}

std::string tooltip_for(std::string_view product, const std::optional<std::string>& title) {
  std::string tooltip(product);
  // With a title the tooltip reads "PRODUCT — 12:34". Without one it is just the product name.
  if (title) tooltip += " \u2014 " + *title;
  return tooltip;
}

std::vector<platform::TrayMenuItem> build_menu(const timer::TimerState& state, std::string_view product) {
  std::vector<platform::TrayMenuItem> items;
  if (state.recording) {
    // While recording, the first item is an enabled "Stop" entry named after the label, or
    // "current timer" when there is no label.
    items.push_back({std::string(kToggleTimerId),
                     "Stop \u201c" + state.label.value_or("current timer") + "\u201d", true});
  } else {
    // When idle, the first item is a disabled heading. Its text depends on whether any favourites
    // exist.
    items.push_back({std::string(kToggleTimerId),
                     state.recents.empty() ? "No favourites available" : "Start a favourite:", false});
  }
  for (const auto& recent : state.recents) {
    // Each favourite's id carries the "recent:" prefix that `on_menu_item` strips off. Favourites
    // are disabled while recording, so a new timer cannot start until the running one stops.
    items.push_back({std::string(kRecentPrefix) + recent.id, "Start \u201c" + recent.label + "\u201d",
                     !state.recording});
  }
  // An entry with an empty id and label and its last flag set. It comes before the Open and Quit
  // items.
  items.push_back({"", "", false, true});
  items.push_back({std::string(kOpenId), "Open " + std::string(product), true});
  items.push_back({std::string(kQuitId), "Quit", true});
  return items;
}

}  // namespace orvane_desktop_lib::tray

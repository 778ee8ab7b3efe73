#pragma once

#include "platform/platform.hpp"

#include <string_view>

namespace orvane_desktop_lib::bridge {

// The custom scheme and host under which the embedded client is served.
inline constexpr std::string_view kAppScheme = "velmora-app";
inline constexpr std::string_view kAppOrigin = "velmora-app://app";
inline constexpr std::string_view kAppEntryUrl = "velmora-app://app/app.html";
// User scripts are injected only into pages that match this pattern.
inline constexpr const char* kAppUrlPattern = "velmora-app://app/*";

// True for URLs on exactly the embedded origin (not "velmora-app://app.evil/").
bool is_embedded_origin(std::string_view url);

// The only windows whose pages may use the bridge.
bool is_bridge_window(std::string_view window_label);

// Whether a message from a page may reach the host: the sending view belongs
// to one of the app windows and currently shows a page of the embedded origin.
bool may_use_bridge(std::string_view window_label, std::string_view page_url);

// Whether an event for `target` reaches the view of `window_label` showing
// `page_url`: popover-only events skip every other window, and no event
// reaches a page outside the embedded origin (it could define the internals
// global itself to listen in).
bool delivers_event(platform::EventTarget target, std::string_view window_label, std::string_view page_url);

enum class NavigationDecision {
  load_in_window,   // stays on the embedded origin
  open_externally,  // handed to the system opener, never loaded in-window
  refuse,
};

// Where a navigation, redirect or window.open of an app window may go.
NavigationDecision decide_navigation(std::string_view url);

// URLs the opener facility hands to the system: http, https and mailto only.
bool is_openable_url(std::string_view url);

}  // namespace orvane_desktop_lib::bridge

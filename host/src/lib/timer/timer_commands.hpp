#pragma once

#include "lib/bridge/command_table.hpp"
#include "lib/timer/timer_state.hpp"
#include "platform/platform.hpp"

#include <functional>
#include <string_view>
#include <nlohmann/json.hpp>

namespace orvane_desktop_lib::timer {

// What the tray does after the mirror changed (on the main thread, with the
// timer lock already released).
struct MirrorListeners {
  std::function<void()> recording_changed;  // title, tooltip, image and menu
  std::function<void()> recents_changed;    // menu only
};

// One window owns the tray's mirror: the popover, whose page the tray's
// events go to. The hidden main window's page loads the same client and
// would otherwise publish its own, possibly older, favourites and timer.
inline constexpr std::string_view kMirrorOwnerWindow = "popover";
inline constexpr std::string_view kNotMirrorOwnerError = "only the popover window updates the tray's timer mirror";

// The timer snapshot answered by timer_get_state.
nlohmann::json snapshot(const TimerState& state, std::chrono::steady_clock::time_point now);

// Adds timer_set_recording, timer_set_recents and timer_get_state. The two
// setters are refused (before their arguments are read) unless the popover's
// page sent them; any page may read the state.
void register_commands(bridge::CommandTable& table, TimerShared& timer, const platform::Clock& clock,
                       MirrorListeners listeners);

}  // namespace orvane_desktop_lib::timer

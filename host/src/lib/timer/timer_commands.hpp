#pragma once

#include "lib/bridge/command_table.hpp"
#include "lib/timer/timer_state.hpp"
#include "platform/platform.hpp"

#include <functional>
#include <nlohmann/json.hpp>

namespace orvane_desktop_lib::timer {

// What the tray does after the mirror changed (on the main thread, with the
// timer lock already released).
struct MirrorListeners {
  std::function<void()> recording_changed;  // title, tooltip, image and menu
  std::function<void()> recents_changed;    // menu only
};

// The timer snapshot answered by timer_get_state.
nlohmann::json snapshot(const TimerState& state, std::chrono::steady_clock::time_point now);

// Adds timer_set_recording, timer_set_recents and timer_get_state.
void register_commands(bridge::CommandTable& table, TimerShared& timer, const platform::Clock& clock,
                       MirrorListeners listeners);

}  // namespace orvane_desktop_lib::timer

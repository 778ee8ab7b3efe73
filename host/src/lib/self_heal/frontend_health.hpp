#pragma once

#include "lib/bridge/command_table.hpp"

#include <atomic>

namespace orvane_desktop_lib::self_heal {

// Whether the web client has reported that it runs. Read by the start-up
// watchdog from its own thread.
struct FrontendHealth {
  std::atomic<bool> ready{false};
};

// Adds frontend_ready, which sets the flag. It never fails and may come any
// number of times; the first one is noted on the diagnostic stream.
void register_commands(bridge::CommandTable& table, FrontendHealth& health);

}  // namespace orvane_desktop_lib::self_heal

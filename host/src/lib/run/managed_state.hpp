#pragma once

#include "lib/idle/idle_settings.hpp"
#include "lib/self_heal/frontend_health.hpp"
#include "lib/timer/timer_state.hpp"

namespace orvane_desktop_lib::startup {

// State shared by command handlers and background threads for the life of
// the process, created in this order before anything can use it.
struct ManagedState {
  timer::TimerShared timer;
  idle::IdleSettings idle;
  self_heal::FrontendHealth frontend_health;
};

}  // namespace orvane_desktop_lib::startup

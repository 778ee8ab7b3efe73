#pragma once

#include "lib/run/periodic_thread.hpp"
#include "lib/timer/timer_state.hpp"

#include <chrono>
#include <functional>
#include <memory>

namespace orvane_desktop_lib::timer {

// Once a second, while recording, asks for the tray title to be refreshed.
// `refresh` must hand the work to the main thread; the ticker only reads the
// mirror (also when it is poisoned) and never touches the tray itself.
inline std::unique_ptr<startup::PeriodicThread> spawn_ticker(const TimerShared& timer, std::function<void()> refresh) {
  return std::make_unique<startup::PeriodicThread>("timer-ticker", std::chrono::seconds(1), [&timer, refresh = std::move(refresh)] {
    if (timer.recording()) refresh();
  });
}

}  // namespace orvane_desktop_lib::timer

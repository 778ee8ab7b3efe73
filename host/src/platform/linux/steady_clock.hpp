#pragma once

#include "platform/platform.hpp"

namespace orvane_desktop_lib::platform::linux_desktop {

// Monotonic time: timer instants must not jump with the wall clock.
class SteadyClock final : public Clock {
 public:
  std::chrono::steady_clock::time_point now() const override { return std::chrono::steady_clock::now(); }
};

}  // namespace orvane_desktop_lib::platform::linux_desktop

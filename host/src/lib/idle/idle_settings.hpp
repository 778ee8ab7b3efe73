#pragma once

#include <atomic>
#include <cstdint>

namespace orvane_desktop_lib::idle {

inline constexpr std::uint64_t kDefaultIdleThresholdSeconds = 300;

// The idle threshold in seconds, shared with the idle watcher thread; 0 turns
// detection off.
struct IdleSettings {
  std::atomic<std::uint64_t> threshold_seconds{kDefaultIdleThresholdSeconds};
};

}  // namespace orvane_desktop_lib::idle

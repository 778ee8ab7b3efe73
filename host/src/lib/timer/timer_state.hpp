#pragma once

#include <atomic>
#include <cstdint>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane_desktop_lib::timer {

// A favourite the tray offers to start.
struct RecentItem {
  std::string id;
  std::string label;
  bool operator==(const RecentItem&) const = default;
};

inline constexpr std::size_t kMaxRecents = 5;

// The host's mirror of the running timer, fed by the web client.
struct TimerState {
  bool recording = false;
  std::optional<std::chrono::steady_clock::time_point> started_at;
  std::optional<std::string> label;
  std::vector<RecentItem> recents;  // at most five, in the order received
};

inline constexpr const char* kPoisonedLockError = "poisoned lock: another task failed inside";

// The one shared timer mirror; every reader and writer holds `lock`.
//
// A C++ mutex is released when a critical section throws, which would let
// later callers see a half-written state as if it were sound. `update` marks
// the state poisoned in that case; commands then refuse to use it, while the
// tray and the idle watcher keep reading it (`read`) because a possibly stale
// title beats a frozen one.
class TimerShared {
 public:
  // Runs `change` under the lock; false (and nothing run) once poisoned.
  template <typename Change>
  bool update(Change&& change) {
    std::lock_guard<std::mutex> guard(lock_);
    if (poisoned_.load()) return false;
    try {
      std::forward<Change>(change)(state_);
    } catch (...) {
      poisoned_.store(true);
      throw;
    }
    return true;
  }

  // A copy of the state, taken under the lock, poisoned or not.
  TimerState read() const {
    std::lock_guard<std::mutex> guard(lock_);
    return state_;
  }

  bool recording() const {
    std::lock_guard<std::mutex> guard(lock_);
    return state_.recording;
  }

  bool poisoned() const { return poisoned_.load(); }

 private:
  mutable std::mutex lock_;
  std::atomic<bool> poisoned_{false};
  TimerState state_;
};

// Whole seconds since the mirror saw recording start; 0 when not recording.
inline std::uint64_t elapsed_seconds(const TimerState& state, std::chrono::steady_clock::time_point now) {
  if (!state.recording || !state.started_at || now < *state.started_at) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(now - *state.started_at).count());
}

}  // namespace orvane_desktop_lib::timer

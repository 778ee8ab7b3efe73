#pragma once

#include "lib/bridge/command_table.hpp"
#include "lib/idle/idle_settings.hpp"
#include "lib/run/periodic_thread.hpp"
#include "lib/timer/timer_state.hpp"
#include "platform/platform.hpp"

#include <chrono>
#include <memory>

namespace orvane_desktop_lib::idle {

inline constexpr std::chrono::seconds kWatchPeriod{15};
inline constexpr std::uint64_t kMaxThresholdMinutes = 60;

// Tells the pages once per idle episode that the person has been away for
// the threshold while a timer runs.
class IdleWatcher {
 public:
  IdleWatcher(const timer::TimerShared& timer, const IdleSettings& settings, platform::IdleSource& source,
              platform::EventTransport& events)
      : timer_(timer), settings_(settings), source_(source), events_(events) {}

  // One look at the idle time; the watcher thread runs it every period.
  void pass();

  bool fired() const { return fired_; }

 private:
  const timer::TimerShared& timer_;
  const IdleSettings& settings_;
  platform::IdleSource& source_;
  platform::EventTransport& events_;
  bool fired_ = false;
};

// Starts the watcher thread; its first pass comes one period after start.
std::unique_ptr<startup::PeriodicThread> spawn(IdleWatcher& watcher);

// Adds idle_set_threshold (minutes, at most an hour counts).
void register_commands(bridge::CommandTable& table, IdleSettings& settings);

}  // namespace orvane_desktop_lib::idle

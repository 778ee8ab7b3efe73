#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvane_desktop_lib::timer {

// A favourite the tray offers to start.
struct RecentItem {
  std::string id;
  std::string label;
  bool operator==(const RecentItem&) const = default;
};

// The host's mirror of the running timer, fed by the web client.
struct TimerState {
  bool recording = false;
  std::optional<std::chrono::steady_clock::time_point> started_at;
  std::optional<std::string> label;
  std::vector<RecentItem> recents;  // at most five, in the order received
};

// The one shared timer mirror; every reader and writer holds `lock`.
struct TimerShared {
  std::mutex lock;
  TimerState state;
};

}  // namespace orvane_desktop_lib::timer

/*
 * Polls the idle time on a watcher thread and sends idle-detected to all windows once per stretch
 * in which a timer records and idleness reaches the threshold. fired_ latches after sending and
 * clears whenever the condition fails. idle_set_threshold writes the threshold atomically from
 * another thread.
 */
#include "lib/idle/idle_watcher.hpp"

#include "lib/bridge/args.hpp"

#include <algorithm>

namespace orvane_desktop_lib::idle {

void IdleWatcher::pass() {
  // A poisoned mirror cannot be trusted to say a timer runs.
  bool recording = !timer_.poisoned() && timer_.recording();
  std::uint64_t threshold = settings_.threshold_seconds.load();
  auto idle = source_.idle_time();
  if (!idle) return;  // source unreachable: this pass says nothing, `fired` stays
  // A negative idle time counts as zero.
  auto idle_seconds = static_cast<std::uint64_t>(std::max<std::int64_t>(idle->count(), 0));
  // A threshold of 0 never matches, which turns detection off.
  bool condition = recording && threshold >= 1 && idle_seconds >= threshold;
  if (!condition) {
    fired_ = false;
    return;
  }
  if (fired_) return;
  events_.emit_to_all("idle-detected", idle_seconds);
  fired_ = true;
}

std::unique_ptr<startup::PeriodicThread> spawn(IdleWatcher& watcher) {
  return std::make_unique<startup::PeriodicThread>("idle-watcher", kWatchPeriod, [&watcher] { watcher.pass(); });
}

void register_commands(bridge::CommandTable& table, IdleSettings& settings) {
  table.add("idle_set_threshold", [&settings](const nlohmann::json& args, const bridge::Reply& reply) {
    bridge::ArgReader reader("command idle_set_threshold", args);
    auto minutes = reader.unsigned_integer("minutes");
    if (!reader.ok()) return reply(bridge::fail(reader.error()));
    // Minutes are capped at 60 before converting, so 90 stores 3600 seconds and 0 turns detection
    // off.
    settings.threshold_seconds.store(std::min(*minutes, kMaxThresholdMinutes) * 60);
    reply(bridge::ok());
  });
}

}  // namespace orvane_desktop_lib::idle

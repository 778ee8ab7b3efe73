/*
 * Handles the commands through which web pages push and read the host's timer mirror. Each setter
 * checks the sending window, reads its arguments with an ArgReader, changes the shared TimerShared
 * inside `update`, and only after the lock is released calls the matching tray listener and
 * replies. `timer_get_state` takes a locked copy with `read` and turns it into JSON with
 * `snapshot`, using the clock's current time to work out the elapsed seconds. Commands stop
 * working once the mirror is poisoned.
 */
#include "lib/timer/timer_commands.hpp"

#include "lib/bridge/args.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace orvane_desktop_lib::timer {

// Builds the reply from a single copy of the state, so every field comes from one moment. A
// missing label becomes JSON null, and recents keep their stored order as `{id, label}` objects.
nlohmann::json snapshot(const TimerState& state, std::chrono::steady_clock::time_point now) {
  nlohmann::json recents = nlohmann::json::array();
  for (const auto& item : state.recents) recents.push_back({{"id", item.id}, {"label", item.label}});
  return {{"recording", state.recording},
          {"label", state.label ? nlohmann::json(*state.label) : nlohmann::json(nullptr)},
          {"elapsed_seconds", elapsed_seconds(state, now)},
          {"recents", std::move(recents)}};
}

void register_commands(bridge::CommandTable& table, TimerShared& timer, const platform::Clock& clock,
                       MirrorListeners listeners) {
  table.add_from_window("timer_set_recording", [&timer, &clock, listeners](std::string_view window,
                                                                           const nlohmann::json& args,
                                                                           const bridge::Reply& reply) {
    // The window is checked before any argument is read, so a page that does not own the mirror
    // gets the same refusal whatever it sends.
    if (window != kMirrorOwnerWindow) return reply(bridge::fail(std::string(kNotMirrorOwnerError)));
    bridge::ArgReader reader("command timer_set_recording", args);
    auto recording = reader.boolean("recording");
    auto label = reader.optional_string("label");
    if (!reader.ok()) return reply(bridge::fail(reader.error()));
    auto now = clock.now();
    bool stored = timer.update([&](TimerState& state) {
      // The start time is set only when recording goes from off to on. Repeated "recording: true"
      // calls keep it: true at t=0 and true again at t=30 still give 60 elapsed seconds at t=60.
      // Stopping clears it.
      if (!*recording) {
        state.started_at.reset();
      } else if (!state.recording) {
        state.started_at = now;
      }
      state.recording = *recording;
      // The label is replaced on every call, whether recording starts, continues or stops.
      state.label = *label;
    });
    // A poisoned mirror runs no change, so the listener is skipped and the caller gets the
    // poisoned-lock error.
    if (!stored) return reply(bridge::fail(kPoisonedLockError));
    // This runs after `update` has returned, so the tray can take the lock again to read the
    // mirror without deadlocking.
    if (listeners.recording_changed) listeners.recording_changed();
    reply(bridge::ok());
  });

  table.add_from_window("timer_set_recents", [&timer, listeners](std::string_view window, const nlohmann::json& args,
                                                                 const bridge::Reply& reply) {
    if (window != kMirrorOwnerWindow) return reply(bridge::fail(std::string(kNotMirrorOwnerError)));
    bridge::ArgReader reader("command timer_set_recents", args);
    auto items = reader.object_list("items", {"id", "label"});
    if (!reader.ok()) return reply(bridge::fail(reader.error()));
    std::vector<RecentItem> recents;
    for (const auto& item : *items) {
      // Only the first kMaxRecents items (five) are kept, in the order sent. Seven items keep
      // items one to five and drop the rest.
      if (recents.size() == kMaxRecents) break;
      recents.push_back({item.at("id").get<std::string>(), item.at("label").get<std::string>()});
    }
    // The whole list is swapped in under the lock, so readers never see a partly built list.
    bool stored = timer.update([&](TimerState& state) { state.recents = std::move(recents); });
    if (!stored) return reply(bridge::fail(kPoisonedLockError));
    if (listeners.recents_changed) listeners.recents_changed();
    reply(bridge::ok());
  });

  // Any window may call this. Unlike the tray, it refuses a poisoned mirror instead of showing
  // possibly half-written state.
  table.add("timer_get_state", [&timer, &clock](const nlohmann::json&, const bridge::Reply& reply) {
    if (timer.poisoned()) return reply(bridge::fail(kPoisonedLockError));
    reply(bridge::ok(snapshot(timer.read(), clock.now())));
  });
}

}  // namespace orvane_desktop_lib::timer

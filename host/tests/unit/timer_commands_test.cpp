/*
 * Tests the timer commands over a TimerShared state and a fake clock. timer_set_recording and
 * timer_set_recents validate their arguments and update the shared state. Each then fires one of
 * two callbacks, for recording changes or recents changes. timer_get_state reports recording,
 * label, elapsed seconds from the clock, and recents. After a critical section throws, the
 * commands refuse with a poisoned-lock error, while direct readers of the state still work.
 */
#include "call.hpp"
#include "lib/timer/timer_commands.hpp"
#include "lib/tray/tray_text.hpp"
#include "platform/fake/fakes.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace orvane_desktop_lib::timer {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::call;

class TimerCommands : public testing::Test {
 protected:
  TimerCommands() {
    // The first callback counts recording reports and the second counts recents changes.
    register_commands(table, timer, clock, {[this] { ++recording_changes; }, [this] { ++recents_changes; }});
  }

  // Unwraps the JSON answer. std::get throws std::bad_variant_access if the command answered with
  // an error.
  json state() { return std::get<json>(call(table, "timer_get_state")); }

  platform::fake::FakeClock clock;
  TimerShared timer;
  bridge::CommandTable table;
  int recording_changes = 0;
  int recents_changes = 0;
};

TEST_F(TimerCommands, StartsEmptyAndCountsFromTheFirstRecordingReport) {
  EXPECT_EQ(state(), json::parse(R"({"recording": false, "label": null, "elapsed_seconds": 0, "recents": []})"));

  EXPECT_EQ(call(table, "timer_set_recording", {{"recording", true}, {"label", "Design review"}}), bridge::ok());
  clock.current += 90s;
  // A second report while running keeps the first instant (and takes the new label).
  EXPECT_EQ(call(table, "timer_set_recording", {{"recording", true}, {"label", "Design"}}), bridge::ok());
  clock.current += 30s;
  EXPECT_EQ(state()["elapsed_seconds"], 120);
  EXPECT_EQ(state()["label"], "Design");
  // Each report fires the recording callback, even when recording was already on.
  EXPECT_EQ(recording_changes, 2);

  EXPECT_EQ(call(table, "timer_set_recording", {{"recording", false}, {"label", nullptr}}), bridge::ok());
  EXPECT_EQ(state(), json::parse(R"({"recording": false, "label": null, "elapsed_seconds": 0, "recents": []})"));
  // Stopping clears the start instant, so the next start counts from zero again.
  EXPECT_FALSE(timer.read().started_at.has_value());

  // An absent label is a null one.
  EXPECT_EQ(call(table, "timer_set_recording", {{"recording", true}}), bridge::ok());
  EXPECT_EQ(state()["label"], nullptr);
  clock.current += 5s;
  EXPECT_EQ(state()["elapsed_seconds"], 5);
}

TEST_F(TimerCommands, RecentsKeepTheFirstFiveInOrderAndOnlyRebuildTheMenu) {
  json items = json::array();
  // Seven items, each with an extra field. Only the first five are kept, reduced to id and label.
  for (int i = 1; i <= 7; ++i) items.push_back({{"id", "f" + std::to_string(i)}, {"label", "L" + std::to_string(i)}, {"extra", i}});
  EXPECT_EQ(call(table, "timer_set_recents", {{"items", items}}), bridge::ok());
  auto recents = state()["recents"];
  ASSERT_EQ(recents.size(), 5u);
  EXPECT_EQ(recents[0], json({{"id", "f1"}, {"label", "L1"}}));
  EXPECT_EQ(recents[4], json({{"id", "f5"}, {"label", "L5"}}));
  EXPECT_EQ(recents_changes, 1);
  // Setting recents fires only the recents callback.
  EXPECT_EQ(recording_changes, 0);
}

TEST_F(TimerCommands, BadArgumentsChangeNothing) {
  // Each call has one bad argument: a missing recording flag, a non-boolean flag, a non-string
  // label, an item without a label, a non-string id, or items that are not an array.
  const std::vector<std::pair<std::string, json>> calls{
      {"timer_set_recording", {{"label", "x"}}},
      {"timer_set_recording", {{"recording", "yes"}}},
      {"timer_set_recording", {{"recording", true}, {"label", 3}}},
      {"timer_set_recents", {{"items", json::array({{{"id", "f1"}}})}}},
      {"timer_set_recents", {{"items", json::array({{{"id", 1}, {"label", "x"}}})}}},
      {"timer_set_recents", {{"items", "f1"}}},
  };
  for (const auto& [name, args] : calls) {
    auto result = call(table, name, args);
    ASSERT_TRUE(std::holds_alternative<bridge::CommandError>(result)) << args.dump();
    EXPECT_TRUE(std::get<bridge::CommandError>(result).text.starts_with("invalid args for command " + name))
        << std::get<bridge::CommandError>(result).text;
  }
  // The full message names the failing item's index and the field it lacks.
  EXPECT_EQ(call(table, "timer_set_recents", {{"items", json::array({{{"id", "f1"}}})}}),
            bridge::fail("invalid args for command timer_set_recents: item 0 of argument \"items\" must be an object "
                         "with a string \"label\""));
  EXPECT_FALSE(timer.read().recording);
  EXPECT_EQ(recording_changes + recents_changes, 0);
}

TEST_F(TimerCommands, ACriticalSectionThatFailedPoisonsTheCommandsButNotTheTray) {
  call(table, "timer_set_recording", {{"recording", true}, {"label", "Design review"}});
  // The update writes part of the state and then throws, so the half-written label stays and every
  // command afterwards is refused.
  EXPECT_THROW(timer.update([](TimerState& s) {
    s.label = "half written";
    throw std::runtime_error("failed while holding the lock");
  }),
               std::runtime_error);

  const bridge::CommandResult poisoned = bridge::fail("poisoned lock: another task failed inside");
  EXPECT_EQ(call(table, "timer_get_state"), poisoned);
  EXPECT_EQ(call(table, "timer_set_recording", {{"recording", false}}), poisoned);
  EXPECT_EQ(call(table, "timer_set_recents", {{"items", json::array()}}), poisoned);
  // read() still works and shows recording still on, so the refused stop changed nothing.
  EXPECT_TRUE(timer.read().recording) << "a refused command changes nothing";
  EXPECT_EQ(recording_changes, 1);

  // The ticker and the menu builder still read the state.
  EXPECT_TRUE(timer.recording());
  EXPECT_EQ(tray::build_menu(timer.read(), "Velmora Time").front().text, "Stop \u201chalf written\u201d");
}

}  // namespace
}  // namespace orvane_desktop_lib::timer

/*
 * Tests IdleWatcher, which reads the idle time from a source on each pass. While the shared timer
 * is recording and the threshold is reached, it sends one idle-detected event carrying the idle
 * seconds to all windows. The threshold lives in IdleSettings and is changed through the
 * idle_set_threshold command. The fixture's pass helper sets the fake source, runs one pass and
 * returns the payloads sent. An episode fires once and is re-armed by a pass that sees idle below
 * the threshold or no recording.
 */
#include "call.hpp"
#include "lib/idle/idle_watcher.hpp"
#include "platform/fake/fakes.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace orvane_desktop_lib::idle {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::call;

class Watcher : public testing::Test {
 protected:
  Watcher() { register_commands(table, settings); }

  // A fatal ASSERT in this void helper returns only from the helper, not from the calling test.
  void set_threshold_minutes(json minutes) { ASSERT_EQ(call(table, "idle_set_threshold", {{"minutes", minutes}}), bridge::ok()); }
  void set_recording(bool recording) {
    timer.update([&](timer::TimerState& s) { s.recording = recording; });
  }
  // One pass with the person idle for `idle`; answers the payloads sent.
  std::vector<json> pass(std::optional<std::chrono::seconds> idle) {
    source.idle = idle;
    // Clearing first keeps each pass's payloads apart from earlier passes.
    events.sent.clear();
    watcher.pass();
    std::vector<json> payloads;
    for (const auto& sent : events.sent) {
      EXPECT_EQ(sent.event, "idle-detected");
      EXPECT_EQ(sent.target, platform::EventTarget::all_windows);
      payloads.push_back(sent.payload);
    }
    return payloads;
  }

  timer::TimerShared timer;
  IdleSettings settings;
  platform::fake::FakeIdleSource source;
  platform::fake::FakeEvents events;
  bridge::CommandTable table;
  IdleWatcher watcher{timer, settings, source, events};
};

TEST_F(Watcher, ThresholdsAreMinutesCappedAtAnHour) {
  EXPECT_EQ(settings.threshold_seconds.load(), 300u);
  // Minutes are stored as seconds, times 60 and capped at 3600, so 90 minutes gives 3600; zero
  // turns detection off. Negative, fractional, string and null values are refused.
  const std::vector<std::pair<int, std::uint64_t>> cases{{0, 0}, {1, 60}, {5, 300}, {60, 3600}, {90, 3600}, {500, 3600}};
  for (const auto& [minutes, seconds] : cases) {
    set_threshold_minutes(minutes);
    EXPECT_EQ(settings.threshold_seconds.load(), seconds) << minutes;
  }
  for (const json& bad : {json(-1), json(2.5), json("5"), json(nullptr)}) {
    EXPECT_TRUE(std::holds_alternative<bridge::CommandError>(call(table, "idle_set_threshold", {{"minutes", bad}})));
  }
  EXPECT_EQ(settings.threshold_seconds.load(), 3600u) << "a refused call keeps the threshold";
}

struct ThresholdCase {
  int minutes;
  std::chrono::seconds idle;
  bool fires;
};

TEST_F(Watcher, FiresOnlyWhenRecordingAndTheThresholdIsReached) {
  set_recording(true);
  const std::vector<ThresholdCase> cases{
      {0, 100000s, false},  // off
      {1, 59s, false}, {1, 60s, true},
      {500, 3599s, false}, {500, 3600s, true},
  };
  for (const auto& c : cases) {
    set_threshold_minutes(c.minutes);
    // The pass with no idle time starts a fresh episode, so an earlier case's firing cannot
    // suppress this one. For example, 59 s stays quiet against a one-minute threshold, while 60 s
    // fires with payload 60.
    pass(0s);  // a fresh episode
    auto sent = pass(c.idle);
    EXPECT_EQ(sent.size(), c.fires ? 1u : 0u) << c.minutes << " min, idle " << c.idle.count();
    if (c.fires) {
      EXPECT_EQ(sent.front(), c.idle.count());
    }
  }
  set_recording(false);
  set_threshold_minutes(1);
  EXPECT_TRUE(pass(600s).empty());
}

TEST_F(Watcher, OneEventPerEpisodeAndANewOneAfterInputOrARestartSeenByAPass) {
  set_recording(true);
  // Twenty idle minutes with a five-minute threshold, a pass every 15 s.
  std::vector<json> all;
  // With a 15 s step, the first pass at or above 300 s is exactly 300, which is the single
  // payload; the passes up to 1200 s after it stay silent.
  for (int seconds = 0; seconds <= 1200; seconds += 15) {
    for (auto& payload : pass(std::chrono::seconds(seconds))) all.push_back(payload);
  }
  EXPECT_EQ(all, std::vector<json>{300});

  // Input resumes, then the person walks away again.
  EXPECT_TRUE(pass(2s).empty());
  EXPECT_EQ(pass(310s), std::vector<json>{310});

  // Stopped and restarted while still idle: the stopped pass re-arms.
  set_recording(false);
  EXPECT_TRUE(pass(400s).empty());
  set_recording(true);
  EXPECT_EQ(pass(415s), std::vector<json>{415});

  // A stop and restart between two passes goes unnoticed.
  set_recording(false);
  set_recording(true);
  EXPECT_TRUE(pass(430s).empty());
}

TEST_F(Watcher, AnUnreachableSourceSkipsThePassAndKeepsTheEpisode) {
  set_recording(true);
  EXPECT_EQ(pass(300s), std::vector<json>{300});
  // An unreadable source neither fires nor ends the episode, so fired() stays true and the 330 s
  // pass stays silent.
  EXPECT_TRUE(pass(std::nullopt).empty());
  EXPECT_TRUE(watcher.fired());
  EXPECT_TRUE(pass(330s).empty());
}

TEST_F(Watcher, APoisonedTimerCountsAsNotRecording) {
  set_recording(true);
  // After a throw inside update, the watcher treats the timer as not recording, so even an hour of
  // idle sends nothing.
  EXPECT_THROW(timer.update([](timer::TimerState&) { throw std::runtime_error("failed inside"); }), std::runtime_error);
  EXPECT_TRUE(pass(3600s).empty());
}

}  // namespace
}  // namespace orvane_desktop_lib::idle

/*
 * Tests the tray layer. build_menu and format_title turn a TimerState into menu items and title
 * text, and product_name and open_url derive from the build configuration. TrayController ties a
 * fake tray to the timer, the popover presenter, an event sink, an opener and a scheduler. A left
 * click waits out a 400 ms double-click window: a lone click then toggles the popover, while a
 * second click within the window sends tray-resume-latest instead. PopoverPresenter keeps the last
 * tray click position and places the popover from it only the first time the popover is shown.
 */
#include "lib/timer/timer_state.hpp"
#include "lib/tray/popover_presenter.hpp"
#include "lib/tray/tray_controller.hpp"
#include "lib/tray/tray_text.hpp"
#include "platform/fake/fakes.hpp"
#include "test_build_config.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orvane_desktop_lib::tray {
namespace {

using namespace std::chrono_literals;
using platform::EventTarget;
using platform::TrayButton;
using platform::TrayMenuItem;
using platform::fake::SentEvent;

const config::BuildConfig& kConfig = orvane_desktop_lib::test::kBuildConfig;

// Builds a TimerState without a start instant, which is enough for building menus.
timer::TimerState state(bool recording, std::optional<std::string> label, std::vector<timer::RecentItem> recents) {
  timer::TimerState result;
  result.recording = recording;
  result.label = std::move(label);
  result.recents = std::move(recents);
  return result;
}

// Separator item: empty id and text, disabled, with the separator flag set.
TrayMenuItem separator() { return {"", "", false, true}; }

struct MenuCase {
  const char* name;
  timer::TimerState state;
  std::vector<TrayMenuItem> menu;
};

class MenuFromState : public testing::TestWithParam<MenuCase> {};

TEST_P(MenuFromState, ListsItemsInOrderWithTheirTextsAndEnabledState) {
  EXPECT_EQ(build_menu(GetParam().state, "Velmora Time"), GetParam().menu);
}

// The first item is always toggle-timer: a disabled heading when idle, or an enabled Stop with the
// label (or "current timer") when recording. Each favourite becomes a recent:<id> item and is
// disabled while recording. Open and Quit always end the menu.
INSTANTIATE_TEST_SUITE_P(
    Table, MenuFromState,
    testing::Values(
        MenuCase{"idle_without_favourites",
                 state(false, std::nullopt, {}),
                 {{"toggle-timer", "No favourites available", false},
                  separator(),
                  {"open", "Open Velmora Time", true},
                  {"quit", "Quit", true}}},
        MenuCase{"idle_with_favourites",
                 state(false, std::nullopt, {{"f1", "Design review"}, {"f2", "Email"}}),
                 {{"toggle-timer", "Start a favourite:", false},
                  {"recent:f1", "Start \u201cDesign review\u201d", true},
                  {"recent:f2", "Start \u201cEmail\u201d", true},
                  separator(),
                  {"open", "Open Velmora Time", true},
                  {"quit", "Quit", true}}},
        MenuCase{"recording_disables_favourites",
                 state(true, "Design review", {{"f1", "Design review"}}),
                 {{"toggle-timer", "Stop \u201cDesign review\u201d", true},
                  {"recent:f1", "Start \u201cDesign review\u201d", false},
                  separator(),
                  {"open", "Open Velmora Time", true},
                  {"quit", "Quit", true}}},
        MenuCase{"recording_without_label",
                 state(true, std::nullopt, {}),
                 {{"toggle-timer", "Stop \u201ccurrent timer\u201d", true},
                  separator(),
                  {"open", "Open Velmora Time", true},
                  {"quit", "Quit", true}}}),
    [](const testing::TestParamInfo<MenuCase>& param_info) { return param_info.param.name; });

TEST(TitleText, MinutesUnderAnHourThenHours) {
  const std::vector<std::pair<std::uint64_t, std::string>> cases{
      {0, "0:00"}, {7, "0:07"}, {754, "12:34"}, {3599, "59:59"}, {3600, "1:00:00"}, {3723, "1:02:03"}, {36000, "10:00:00"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(format_title(seconds), text) << seconds;
}

TEST(ProductName, DevelopmentBuildsAreMarkedAndOpenTheDevelopmentOrigin) {
  EXPECT_EQ(product_name(kConfig), "Velmora Time");
  EXPECT_EQ(open_url(kConfig), "https://app.velmora.example");
  auto dev = kConfig;
  // A service URL on the development host marks a development build, giving the DEV suffix and the
  // development web origin.
  dev.service_base_url = "https://dev-api.velmora.example/v1";
  EXPECT_EQ(product_name(dev), "Velmora Time DEV");
  EXPECT_EQ(open_url(dev), "https://dev.velmora.example");
  // An empty development host would otherwise occur in every URL.
  auto unset = kConfig;
  unset.dev_web_host = "";
  EXPECT_EQ(product_name(unset), "Velmora Time");
}

class TrayFixture : public testing::Test {
 protected:
  TrayFixture() {
    shell.windows = {&main_window, &popover_window};
    // Installs the tray handlers and applies the idle tray state before any test runs.
    controller.build();
  }

  void set_recording(bool recording, std::optional<std::string> label = std::nullopt) {
    timer.update([&](timer::TimerState& s) {
      // Sets started_at only on a change from not recording to recording and clears it on stop, so
      // elapsed time counts from the first start.
      if (recording && !s.recording) s.started_at = clock.current;
      if (!recording) s.started_at.reset();
      s.recording = recording;
      s.label = std::move(label);
    });
  }

  // The default position is near the bottom of the screen, where the popover fits above the icon.
  void click(int x = 500, int y = 1060) { tray.click_handler({TrayButton::left, x, y}); }

  std::vector<std::string> event_names() const {
    std::vector<std::string> names;
    for (const auto& sent : events.sent) names.push_back(sent.event);
    return names;
  }

  platform::fake::FakeClock clock;
  platform::fake::FakeScheduler scheduler{clock};
  platform::fake::FakeTray tray;
  platform::fake::FakeEvents events;
  platform::fake::FakeOpener opener;
  platform::fake::FakeWindow main_window{"main"};
  platform::fake::FakeWindow popover_window{"popover"};
  platform::fake::FakeWindowShell shell;
  timer::TimerShared timer;
  PopoverPresenter presenter{shell};
  int quits = 0;
  // The quit callback only counts calls, so choosing quit never ends the test process.
  TrayController controller{{tray, timer, presenter, events, opener, clock, scheduler, kConfig, [this] { ++quits; }}};
};

TEST_F(TrayFixture, RecordingCountsInTheTitleAndTooltipAndStoppingClearsThem) {
  EXPECT_EQ(tray.title, "");
  EXPECT_EQ(tray.tooltip, "Velmora Time");
  // As these checks show, icon_state is 1 once the idle image is applied, 2 for the recording
  // image, and 0 when no image was applied.
  EXPECT_EQ(controller.icon_state(), 1);

  set_recording(true, "Design review");
  controller.refresh();
  EXPECT_EQ(tray.title, "0:00");
  // 754 s is 12 min 34 s.
  clock.current += 754s;
  controller.refresh();
  EXPECT_EQ(tray.title, "12:34");
  EXPECT_EQ(tray.tooltip, "Velmora Time \u2014 12:34");
  EXPECT_EQ(controller.icon_state(), 2);

  set_recording(false);
  controller.refresh();
  EXPECT_EQ(tray.title, "");
  EXPECT_EQ(tray.tooltip, "Velmora Time");
  EXPECT_EQ(controller.icon_state(), 1);
  // The image is set again only when the state it shows changes.
  controller.refresh();
  // Three image sets: idle at build, recording, then idle again. The repeated refresh with nothing
  // changed adds none.
  EXPECT_EQ(tray.image_sets, 3);
}

TEST_F(TrayFixture, AMissingImageLeavesTheIconStateUnapplied) {
  platform::fake::FakeTray bare;
  bare.has_image = false;
  // A tray without image support leaves icon_state at 0 after refresh.
  TrayController plain{{bare, timer, presenter, events, opener, clock, scheduler, kConfig, [] {}}};
  plain.refresh();
  EXPECT_EQ(plain.icon_state(), 0);
}

TEST_F(TrayFixture, MenuChoicesGoToThePopoverOnly) {
  // Only toggle-timer and ids starting with recent: send events, and the text after the prefix
  // becomes the payload even when empty. An unknown id, a bare "recent" and an empty id send
  // nothing.
  for (const char* id : {"toggle-timer", "recent:f1", "recent:", "unknown", "recent", ""}) tray.menu_handler(id);
  EXPECT_EQ(events.sent, (std::vector<SentEvent>{
                             {EventTarget::popover_only, "tray-toggle-timer", nullptr},
                             {EventTarget::popover_only, "tray-resume-recent", "f1"},
                             {EventTarget::popover_only, "tray-resume-recent", ""},
                         }));
  EXPECT_EQ(quits, 0);
  // quit calls the quit callback instead of sending an event.
  tray.menu_handler("quit");
  EXPECT_EQ(quits, 1);
}

TEST_F(TrayFixture, OpenOpensTheWebOriginAndReportsAFailureOnStandardError) {
  tray.menu_handler("open");
  EXPECT_EQ(opener.opened, std::vector<std::string>{"https://app.velmora.example"});

  // A failed open is reported on standard error with the URL and the opener's message.
  opener.failure = "no handler for https";
  testing::internal::CaptureStderr();
  tray.menu_handler("open");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "failed to open https://app.velmora.example: no handler for https\n");
}

struct ClickCase {
  const char* name;
  bool popover_visible_before;
  std::vector<std::chrono::milliseconds> gaps;  // before each click
  bool visible_after;
  int resume_latest_events;
};

class ClickSequences : public TrayFixture, public testing::WithParamInterface<ClickCase> {};

TEST_P(ClickSequences, ToggleAfterTheWindowOrResumeOnADoubleClick) {
  const auto& c = GetParam();
  // Visibility is set directly. Each gap is advanced on the scheduler before its click, and a
  // final second lets any pending toggle run.
  popover_window.visible = c.popover_visible_before;
  for (auto gap : c.gaps) {
    scheduler.advance(gap);
    click();
  }
  scheduler.advance(1s);
  EXPECT_EQ(popover_window.visible, c.visible_after);
  auto names = event_names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "tray-resume-latest"), c.resume_latest_events);
  for (const auto& sent : events.sent) EXPECT_EQ(sent.target, EventTarget::popover_only);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClickSequences,
    testing::Values(ClickCase{"single_shows", false, {0ms}, true, 0}, ClickCase{"single_hides", true, {0ms}, false, 0},
                    ClickCase{"double_never_shows", false, {0ms, 300ms}, false, 1},
                    ClickCase{"double_hides", true, {0ms, 200ms}, false, 1},
                    ClickCase{"exactly_400ms_is_still_double", false, {0ms, 400ms}, false, 1},
                    ClickCase{"401ms_apart_are_two_singles", false, {0ms, 401ms}, false, 0},
                    // The third click starts a new pending toggle.
                    ClickCase{"three_300ms_apart", false, {0ms, 300ms, 300ms}, true, 1}),
    [](const testing::TestParamInfo<ClickCase>& param_info) { return param_info.param.name; });

TEST_F(TrayFixture, ASingleClickActsOnlyAfterTheDoubleClickWindow) {
  click();
  // At 399 ms the toggle has not run yet. At 400 ms it shows and focuses the popover.
  scheduler.advance(399ms);
  EXPECT_FALSE(popover_window.visible);
  scheduler.advance(1ms);
  EXPECT_TRUE(popover_window.visible);
  EXPECT_EQ(popover_window.focus_count, 1);
}

TEST_F(TrayFixture, OtherButtonsOnlyRecordThePosition) {
  // Right and middle clicks toggle nothing and send nothing, but their position is kept for
  // placement.
  tray.click_handler({TrayButton::right, 700, 1060});
  tray.click_handler({TrayButton::middle, 700, 1060});
  scheduler.advance(1s);
  EXPECT_FALSE(popover_window.visible);
  EXPECT_TRUE(events.sent.empty());
  presenter.position_once();
  // The placement is offset by 190 to the left (half of the 380-wide popover) and 560 up (its
  // height), giving 700 - 190 = 510 and 1060 - 560 = 500.
  EXPECT_EQ(popover_window.position, (std::pair<int, int>{700 - 190, 1060 - 560}));
}

TEST_F(TrayFixture, ThePopoverIsPlacedUnderTheIconOncePerProcess) {
  click(1000, 1070);
  scheduler.advance(400ms);
  // 1000 - 190 = 810 and 1070 - 560 = 510.
  EXPECT_EQ(popover_window.position, (std::pair<int, int>{810, 510}));
  // The position is cleared, so any later placement would show. Hiding and showing again places
  // nothing.
  popover_window.position.reset();
  click(10, 5);  // hides
  scheduler.advance(500ms);
  click(10, 5);  // shows again where it was
  scheduler.advance(500ms);
  EXPECT_TRUE(popover_window.visible);
  EXPECT_FALSE(popover_window.position.has_value());
}

TEST(PopoverPlacement, CentredAboveTheIconOrFromItsTopNearTheScreenTop) {
  // Takes the icon rectangle and the window size. At y = 1070 the window sits above the icon. At y
  // = 12 there is no room above, so it starts at the icon's top. In the third case x = 1001 + 3/2
  // - 381/2 = 812 and y = 560 - 560 = 0.
  EXPECT_EQ(popover_position({1000, 1070, 0, 0}, {380, 560}), (std::pair<int, int>{810, 510}));
  EXPECT_EQ(popover_position({1000, 12, 0, 0}, {380, 560}), (std::pair<int, int>{810, 12}));
  EXPECT_EQ(popover_position({1001, 560, 3, 0}, {381, 560}), (std::pair<int, int>{812, 0}));
}

TEST(PopoverPlacement, BeforeAnyTrayClickTheWindowStaysAndIsNeverPlacedLater) {
  platform::fake::FakeWindow popover{"popover"};
  platform::fake::FakeWindowShell shell;
  shell.windows = {&popover};
  PopoverPresenter presenter{shell};
  // Showing before any tray click leaves the window where it is and counts as the one placement,
  // so a position recorded later is never applied.
  presenter.toggle();  // e.g. a second launch or the shortcut
  EXPECT_TRUE(popover.visible);
  presenter.record_tray_position({900, 1070, 0, 0});
  presenter.toggle();
  presenter.toggle();
  EXPECT_FALSE(popover.position.has_value());
  EXPECT_TRUE(presenter.has_been_positioned());
}

}  // namespace
}  // namespace orvane_desktop_lib::tray

// The popover owns the tray: only its page updates the timer mirror, and the
// tray's events wait for its page to listen, as the program wires them.
#include "lib/bridge/command_table.hpp"
#include "lib/bridge/facilities.hpp"
#include "lib/bridge/popover_event_gate.hpp"
#include "lib/bridge/router.hpp"
#include "lib/timer/timer_commands.hpp"
#include "lib/tray/popover_presenter.hpp"
#include "lib/tray/tray_controller.hpp"
#include "platform/fake/fakes.hpp"
#include "test_build_config.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orvane_desktop_lib {
namespace {

using bridge::CommandResult;
using nlohmann::json;
using platform::EventTarget;
using platform::fake::SentEvent;

const config::BuildConfig& kConfig = test::kBuildConfig;

// Both windows post from this same page URL, so the window alone tells the router who sent a
// message.
const std::string kPage = "velmora-app://app/app.html";

class PopoverOwnership : public testing::Test {
 protected:
  PopoverOwnership() {
    shell.windows = {&main_window, &popover_window};
    // The first callback, for recording changes, refreshes the tray and rebuilds its menu. The
    // second, for recents changes, only rebuilds the menu.
    timer::register_commands(commands, timer, clock,
                             {[this] {
                                controller.refresh();
                                controller.rebuild_menu();
                              },
                              [this] { controller.rebuild_menu(); }});
    // Installs the tray's menu and click handlers on the fake tray, which the tests then call
    // directly.
    controller.build();
  }

  // Messages go through the router as serialized JSON text, as a page posts them. A missing answer
  // turns into a failure so that comparisons still show a readable mismatch.
  CommandResult post(platform::fake::FakeWindow& window, const json& message) {
    std::optional<CommandResult> answer;
    router.handle(window, kPage, message.dump(), [&](CommandResult result) { answer = std::move(result); });
    return answer.value_or(bridge::fail("no answer"));
  }
  CommandResult command(platform::fake::FakeWindow& window, const std::string& name, const json& args) {
    return post(window, {{"kind", "command"}, {"name", name}, {"args", args}});
  }
  // The on/off flag travels in args.listening. The router hands it, with the window label, to the
  // callback passed below.
  CommandResult listen(platform::fake::FakeWindow& window, const std::string& event, bool listening = true) {
    return post(window, {{"kind", "listen"}, {"name", event}, {"args", {{"listening", listening}}}});
  }

  platform::fake::FakeClock clock;
  platform::fake::FakeScheduler scheduler{clock};
  platform::fake::FakeTray tray;
  platform::fake::FakeEvents windows;  // what reaches the pages
  platform::fake::FakeOpener opener;
  platform::fake::FakeWindow main_window{"main"};
  platform::fake::FakeWindow popover_window{"popover"};
  platform::fake::FakeWindowShell shell;
  timer::TimerShared timer;
  tray::PopoverPresenter presenter{shell};
  // Holds popover-only events until the popover's page listens to that event name. Events for all
  // windows pass straight to the fake sink.
  bridge::PopoverEventGate gate{windows};
  // The controller sends through the gate, not straight to the windows, which is why tray choices
  // can wait.
  tray::TrayController controller{{tray, timer, presenter, gate, opener, clock, scheduler, kConfig, [] {}}};
  bridge::CommandTable commands;
  bridge::Facilities facilities{kConfig, opener};
  // Forwards each valid listen message to the gate with the posting window's label.
  bridge::Router router{commands, facilities, [this](std::string_view window, const std::string& event, bool on) {
                          gate.listening(window, event, on);
                        }};
};

TEST_F(PopoverOwnership, OnlyThePopoversPageUpdatesTheTray) {
  json favourites = json::array({{{"id", "f1"}, {"label", "Deep work"}}});
  ASSERT_EQ(command(popover_window, "timer_set_recents", {{"items", favourites}}), bridge::ok());
  ASSERT_EQ(command(popover_window, "timer_set_recording", {{"recording", true}, {"label", "Acme · Build"}}),
            bridge::ok());
  auto menu = tray.menu;
  // Snapshot taken after the popover's updates, used to show that the main window's refused
  // commands change neither the menu nor how often it was set.
  int menu_sets = tray.menu_sets;

  // The hidden main window's page, with its older view, changes nothing.
  const CommandResult refused = bridge::fail(std::string(timer::kNotMirrorOwnerError));
  EXPECT_EQ(command(main_window, "timer_set_recents", {{"items", json::array()}}), refused);
  EXPECT_EQ(command(main_window, "timer_set_recording", {{"recording", false}, {"label", nullptr}}), refused);
  EXPECT_EQ(tray.menu, menu);
  EXPECT_EQ(tray.menu_sets, menu_sets);
  // Recording is on and the fake clock has not moved, so the title reads 0:00.
  EXPECT_EQ(tray.title, "0:00");

  // Any page may read the mirror.
  auto state = command(main_window, "timer_get_state", json::object());
  ASSERT_TRUE(std::holds_alternative<json>(state));
  EXPECT_EQ(std::get<json>(state)["recording"], true);
  EXPECT_EQ(std::get<json>(state)["recents"], favourites);
}

TEST_F(PopoverOwnership, TrayChoicesWaitUntilThePopoversPageListens) {
  // Chosen while the popover's page is still loading.
  tray.menu_handler("recent:f2");
  tray.menu_handler("toggle-timer");
  // The main window's page hears no tray events and cannot release them.
  EXPECT_EQ(listen(main_window, "tray-resume-recent"), bridge::ok());
  EXPECT_EQ(windows.sent, std::vector<SentEvent>{});
  EXPECT_EQ(gate.held(), 2U);

  // Each event goes out once the page listens to it, in the order chosen.
  EXPECT_EQ(listen(popover_window, "tray-resume-recent"), bridge::ok());
  // Listening to tray-resume-recent releases only that event. The held toggle waits for its own
  // listen.
  EXPECT_EQ(windows.sent, (std::vector<SentEvent>{{EventTarget::popover_only, "tray-resume-recent", "f2"}}));
  EXPECT_EQ(listen(popover_window, "tray-toggle-timer"), bridge::ok());
  // Once its page listens, a new choice goes out at once, after the events released earlier.
  tray.menu_handler("recent:f3");
  EXPECT_EQ(windows.sent, (std::vector<SentEvent>{{EventTarget::popover_only, "tray-resume-recent", "f2"},
                                                  {EventTarget::popover_only, "tray-toggle-timer", nullptr},
                                                  {EventTarget::popover_only, "tray-resume-recent", "f3"}}));
  EXPECT_EQ(gate.held(), 0U);

  // Events for every window never wait.
  gate.emit_to_all("idle-detected", 300);
  EXPECT_EQ(windows.sent.back(), (SentEvent{EventTarget::all_windows, "idle-detected", 300}));
}

TEST_F(PopoverOwnership, AReloadedOrUnsubscribedPopoverPageHoldsEventsAgain) {
  ASSERT_EQ(listen(popover_window, "tray-toggle-timer"), bridge::ok());
  ASSERT_EQ(listen(popover_window, "tray-resume-latest"), bridge::ok());

  // A page start in main leaves the popover's subscriptions alone, so the next toggle goes
  // straight out.
  gate.page_started("main");
  tray.menu_handler("toggle-timer");
  ASSERT_EQ(windows.sent.size(), 1U);

  // A page start in the popover drops its subscriptions, so this toggle is held. Unsubscribing
  // from tray-resume-latest then holds the resume event too, making two held.
  gate.page_started("popover");
  tray.menu_handler("toggle-timer");
  EXPECT_EQ(listen(popover_window, "tray-resume-latest", false), bridge::ok());
  gate.emit_to_popover("tray-resume-latest");
  EXPECT_EQ(windows.sent.size(), 1U);
  EXPECT_EQ(gate.held(), 2U);

  // Listening to toggle again releases only the held toggle. The resume event stays, leaving one
  // held.
  EXPECT_EQ(listen(popover_window, "tray-toggle-timer"), bridge::ok());
  EXPECT_EQ(windows.sent.size(), 2U);
  EXPECT_EQ(gate.held(), 1U);
}

TEST_F(PopoverOwnership, APageThatNeverListensCostsABoundedQueueOfTheNewestEvents) {
  // Makes kMaxHeld + 5 choices with no listener. The gate keeps only the newest kMaxHeld, so f0 to
  // f4 are dropped, and on listen f5 through f(kMaxHeld + 4) go out in order.
  for (std::size_t i = 0; i < bridge::PopoverEventGate::kMaxHeld + 5; ++i) tray.menu_handler("recent:f" + std::to_string(i));
  EXPECT_EQ(gate.held(), bridge::PopoverEventGate::kMaxHeld);
  ASSERT_EQ(listen(popover_window, "tray-resume-recent"), bridge::ok());
  ASSERT_EQ(windows.sent.size(), bridge::PopoverEventGate::kMaxHeld);
  EXPECT_EQ(windows.sent.front().payload, "f5");
  EXPECT_EQ(windows.sent.back().payload, "f" + std::to_string(bridge::PopoverEventGate::kMaxHeld + 4));
}

TEST_F(PopoverOwnership, ListenMessagesNeedAListeningFlag) {
  // A missing flag and a non-boolean flag are both refused. A refused listen subscribes nothing,
  // so the next toggle is still held.
  for (const json& args : {json::object(), json{{"listening", "yes"}}}) {
    auto answer = post(popover_window, {{"kind", "listen"}, {"name", "tray-toggle-timer"}, {"args", args}});
    EXPECT_TRUE(std::holds_alternative<bridge::CommandError>(answer)) << args.dump();
  }
  tray.menu_handler("toggle-timer");
  EXPECT_EQ(gate.held(), 1U);
}

}  // namespace
}  // namespace orvane_desktop_lib

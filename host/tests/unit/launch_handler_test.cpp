/*
 * Tests LaunchHandler against fake windows found by label through a fake shell. on_launch is
 * called once per launch with that launch's arguments. The first call is the program's own start
 * and shows nothing. Later calls place, show and focus the popover. Callback URLs from any launch
 * go to the deep link receiver.
 */
#include "lib/run/launch_handler.hpp"
#include "platform/fake/fakes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane_desktop_lib::startup {
namespace {

using platform::fake::FakeWindow;
using platform::fake::FakeWindowShell;

class Launches : public testing::Test {
 protected:
  Launches() { shell.windows = {&main_window, &popover}; }

  FakeWindow main_window{"main"};
  FakeWindow popover{"popover"};
  FakeWindowShell shell;
  LaunchHandler launches{shell};
};

TEST_F(Launches, TheProgramsOwnStartShowsNothing) {
  launches.on_launch({});
  EXPECT_FALSE(popover.visible);
  EXPECT_FALSE(main_window.visible);
}

TEST_F(Launches, ASecondLaunchPlacesShowsAndFocusesThePopoverOnly) {
  std::vector<std::string> placed;
  launches.set_popover_placer([&](platform::AppWindow& window) {
    placed.emplace_back(window.label());
    // The placer runs while the popover is still hidden, so the popover is positioned before it
    // appears.
    EXPECT_FALSE(window.is_visible()) << "placed before it shows";
  });
  launches.on_launch({});
  launches.on_launch({});
  EXPECT_TRUE(popover.visible);
  EXPECT_EQ(popover.focus_count, 1);
  EXPECT_FALSE(main_window.visible);
  EXPECT_EQ(placed, std::vector<std::string>{"popover"});
}

TEST_F(Launches, DeepLinksOfAnyLaunchReachTheReceiver) {
  std::vector<std::string> received;
  launches.set_deep_link_receiver([&](const std::string& url) { received.push_back(url); });
  launches.on_launch({"velmoratime://callback?code=first"});
  EXPECT_FALSE(popover.visible);
  // This second launch also carries a file URL, which the receiver never gets. Because it is a
  // second launch, the popover shows.
  launches.on_launch({"file:///tmp/notes.txt", "velmoratime://callback?error=denied"});
  EXPECT_TRUE(popover.visible);
  EXPECT_EQ(received,
            (std::vector<std::string>{"velmoratime://callback?code=first", "velmoratime://callback?error=denied"}));
}

// Without a popover window, a second launch shows and focuses nothing, not even the main window.
TEST(LaunchesWithoutPopover, NeverShowMainInstead) {
  FakeWindow main_window{"main"};
  FakeWindowShell shell;
  shell.windows = {&main_window};
  LaunchHandler launches{shell};
  launches.on_launch({});
  launches.on_launch({});
  EXPECT_FALSE(main_window.visible);
  EXPECT_EQ(main_window.focus_count, 0);
}

}  // namespace
}  // namespace orvane_desktop_lib::startup

/*
 * Drives the set_visibility_mode command through a CommandTable wired to a fake tray and a fake
 * window shell, then reads back the state the fakes recorded. The fixture registers the commands
 * with two callbacks: one returns the fake tray, or null when tray_present is false, and the other
 * returns the shell holding the main window and the popover. The tests check what each mode does
 * to the tray and to both windows' task-list flags. They also check that a bad name or a missing
 * tray is refused without changing either.
 */
#include "call.hpp"
#include "lib/visibility/visibility_mode.hpp"
#include "platform/fake/fakes.hpp"

#include <gtest/gtest.h>

namespace orvane_desktop_lib::visibility {
namespace {

using test::call;

class Visibility : public testing::Test {
 protected:
  // Both lambdas capture this, so the table must not outlive the fixture; the tray lambda reads
  // tray_present when called, so flipping it later changes what the command sees.
  Visibility() {
    shell.windows = {&main_window, &popover};
    register_commands(table, [this]() -> platform::Tray* { return tray_present ? &tray : nullptr; },
                      [this]() -> platform::WindowShell* { return &shell; });
  }

  bridge::CommandResult set(const std::string& mode) { return call(table, "set_visibility_mode", {{"mode", mode}}); }

  platform::fake::FakeTray tray;
  bool tray_present = true;
  platform::fake::FakeWindow main_window{"main"};
  platform::fake::FakeWindow popover{"popover"};
  platform::fake::FakeWindowShell shell;
  bridge::CommandTable table;
};

TEST_F(Visibility, ModesSetTheTrayAndTheTaskList) {
  struct Case {
    const char* mode;
    bool tray_visible;
    bool listed;
  };
  // system_tray shows only the tray, taskbar only lists the windows, and both does both; the two
  // windows must always carry the same flag.
  for (const auto& c : {Case{"system_tray", true, false}, Case{"taskbar", false, true}, Case{"both", true, true}}) {
    EXPECT_EQ(set(c.mode), bridge::ok()) << c.mode;
    EXPECT_EQ(tray.visible, c.tray_visible) << c.mode;
    EXPECT_EQ(popover.listed_in_task_list, c.listed) << c.mode;
    EXPECT_EQ(main_window.listed_in_task_list, c.listed) << c.mode;
  }
}

TEST_F(Visibility, AnythingButTheThreeExactNamesIsRefusedBeforeTouchingAnything) {
  set("system_tray");
  // A different case, another word, empty text and a trailing space are all refused, so matching
  // is exact.
  for (const char* mode : {"Taskbar", "BOTH", "tray", "", "both "}) {
    EXPECT_EQ(set(mode), bridge::fail("visibility mode must be taskbar, system_tray, or both")) << mode;
  }
  EXPECT_TRUE(tray.visible);
  EXPECT_FALSE(popover.listed_in_task_list);
  // Validation comes before the tray check.
  tray_present = false;
  EXPECT_EQ(set("nope"), bridge::fail("visibility mode must be taskbar, system_tray, or both"));
  // A valid name now gets past validation and fails on the null tray, leaving the windows
  // unlisted.
  EXPECT_EQ(set("both"), bridge::fail("tray icon is not initialized"));
  EXPECT_FALSE(popover.listed_in_task_list);
}

}  // namespace
}  // namespace orvane_desktop_lib::visibility

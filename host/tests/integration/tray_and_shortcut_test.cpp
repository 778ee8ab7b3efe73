// The tray icon as a panel sees it, and the global shortcut as a person
// presses it, against the fixture build. Every wait is bounded by a deadline.

#include "host_fixtures.hpp"

#include <gtest/gtest.h>

#include <X11/X.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace velmora_test {
namespace {

const std::string kProduct = VELMORA_TEST_PRODUCT_NAME;

// The fixture on a bus of the test's own, where the test can be the panel.
class TrayTest : public FixtureTest {
 protected:
  void SetUp() override {
    FixtureTest::SetUp();
    ASSERT_TRUE(bus.ready());
    extra_env["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
  }

  // Launches the fixture and waits until both of its pages take work.
  std::unique_ptr<Process> start() {
    auto host = launch_fixture();
    EXPECT_TRUE(wait_until(kStartTimeout, [&] { return serving("popover") && serving("main"); }))
        << "serving: " << json(listener.reports("serving")).dump() << "\nlog:\n"
        << host->log();
    wait_for_windows(*host);
    return host;
  }

  bool serving(const std::string& label) {
    for (const auto& report : listener.reports("serving")) {
      if (report.value("label", "") == label) return true;
    }
    return false;
  }

  json run(const std::string& label, const std::string& name, const json& args) {
    return listener.run(label, "command", name, args, kStepTimeout).value_or(json{{"no answer", name}});
  }

  // The events the page in `label` heard, as {event, payload}.
  json heard_by(const std::string& label) {
    return listener.run(label, "heard", "", nullptr, kStepTimeout).value_or(json()).value("events", json());
  }

  bool popover_heard(const std::string& event, const json& payload) {
    for (const auto& report : listener.reports("event")) {
      if (report.value("label", "") == "popover" && report.value("event", "") == event && report["payload"] == payload) {
        return true;
      }
    }
    return false;
  }

  PrivateBus bus{home.path() / "bus"};
};

TEST_F(TrayTest, APanelThatComesLaterGetsTheItemItsMenuAndTheRunningTimer) {
  auto host = start();
  FakePanel panel(bus.address());
  ASSERT_TRUE(panel.owns_name());
  ASSERT_TRUE(wait_until(kStepTimeout, [&] { return !panel.registrations().empty(); })) << host->log();

  EXPECT_EQ(panel.property("Id"), "main");
  EXPECT_EQ(panel.property("ItemIsMenu"), false);
  EXPECT_EQ(panel.property("Status"), "Active");
  EXPECT_EQ(panel.property("Title"), "");
  EXPECT_EQ(panel.property("ToolTip")["title"], kProduct);
  // A symbolic icon in the item's own theme folder, and pixmaps of it.
  EXPECT_EQ(panel.property("IconName"), "velmora-time-tray-symbolic");
  EXPECT_EQ(panel.property("IconThemePath"), (home.path() / "cache" / "velmora-time" / "tray-icons").string());
  EXPECT_EQ(panel.property("IconPixmap"), json::parse(R"([{"width": 16, "height": 16, "bytes": 1024},
                                                          {"width": 22, "height": 22, "bytes": 1936},
                                                          {"width": 24, "height": 24, "bytes": 2304},
                                                          {"width": 32, "height": 32, "bytes": 4096},
                                                          {"width": 48, "height": 48, "bytes": 9216}])"));
  EXPECT_EQ(panel.menu_texts(),
            (std::vector<std::string>{"No favourites available (disabled)", "---", "Open " + kProduct, "Quit"}));

  // Favourites from the page; a choice in the menu goes to the popover only.
  EXPECT_EQ(run("popover", "timer_set_recents",
                {{"items", json::parse(R"([{"id": "f1", "label": "Design review"}, {"id": "f2", "label": "Email"}])")}}),
            answered(nullptr));
  EXPECT_EQ(panel.menu_texts(),
            (std::vector<std::string>{"Start a favourite: (disabled)", "Start \u201cDesign review\u201d",
                                      "Start \u201cEmail\u201d", "---", "Open " + kProduct, "Quit"}));
  ASSERT_TRUE(panel.click_menu(panel.menu_id("Start \u201cEmail\u201d")));
  EXPECT_TRUE(wait_until(kStepTimeout, [&] { return popover_heard("tray-resume-recent", "f2"); }));
  EXPECT_EQ(heard_by("main"), json::array());

  // While recording the title counts and the favourites cannot be started.
  EXPECT_EQ(run("popover", "timer_set_recording", {{"recording", true}, {"label", "Design review"}}), answered(nullptr));
  EXPECT_TRUE(wait_until(kStepTimeout, [&] { return panel.property("Title") == "0:02"; })) << panel.property("Title");
  EXPECT_EQ(panel.property("XAyatanaLabel").get<std::string>().substr(0, 3), "0:0");
  EXPECT_TRUE(panel.property("ToolTip")["title"].get<std::string>().starts_with(kProduct + " \u2014 0:0"));
  EXPECT_EQ(panel.menu_texts(),
            (std::vector<std::string>{"Stop \u201cDesign review\u201d", "Start \u201cDesign review\u201d (disabled)",
                                      "Start \u201cEmail\u201d (disabled)", "---", "Open " + kProduct, "Quit"}));
  ASSERT_TRUE(panel.click_menu(panel.menu_id("Stop \u201cDesign review\u201d")));
  EXPECT_TRUE(wait_until(kStepTimeout, [&] { return popover_heard("tray-toggle-timer", nullptr); }));

  // Visibility: "taskbar" makes the item passive (panels hide it), the
  // others show it; "system_tray" keeps the popover out of the taskbar. A
  // window states that when it is mapped, so the shortcut shows it.
  EXPECT_EQ(run("popover", "set_visibility_mode", {{"mode", "Taskbar"}}),
            failed("visibility mode must be taskbar, system_tray, or both"));
  EXPECT_EQ(run("popover", "set_visibility_mode", {{"mode", "taskbar"}}), answered(nullptr));
  EXPECT_TRUE(wait_until(kStepTimeout, [&] { return panel.property("Status") == "Passive"; }));
  for (const std::string mode : {"both", "system_tray"}) {
    EXPECT_EQ(run("popover", "set_visibility_mode", {{"mode", mode}}), answered(nullptr));
    EXPECT_EQ(panel.property("Status"), "Active");
    run_command({"xdotool", "key", "ctrl+shift+t"});
    ASSERT_TRUE(wait_until(kStepTimeout, [&] { return x.is_mapped(*popover); }));
    EXPECT_EQ(x.skips_taskbar(*popover), mode == "system_tray") << mode;
    run_command({"xdotool", "key", "ctrl+shift+t"});
    ASSERT_TRUE(wait_until(kStepTimeout, [&] { return !x.is_mapped(*popover); }));
  }

  // A restarted panel gets the item again.
  auto before = panel.registrations().size();
  panel.restart();
  ASSERT_TRUE(panel.owns_name());
  EXPECT_TRUE(wait_until(kStepTimeout, [&] { return panel.registrations().size() > before; }));

  ASSERT_TRUE(panel.click_menu(panel.menu_id("Quit")));
  EXPECT_EQ(host->wait_exit(kStepTimeout), 0) << host->log();
}

TEST_F(TrayTest, ActivateShowsThePopoverAfterTheDoubleClickTimeAndADoubleClickResumesInstead) {
  auto host = start();
  FakePanel panel(bus.address());
  ASSERT_TRUE(wait_until(kStepTimeout, [&] { return !panel.registrations().empty(); })) << host->log();

  auto clicked = std::chrono::steady_clock::now();
  ASSERT_TRUE(panel.call_item("Activate", 960, 1070));
  ASSERT_TRUE(wait_until(kStepTimeout, [&] { return x.is_mapped(*popover); }));
  EXPECT_GE(std::chrono::steady_clock::now() - clicked, 400ms) << "a single click waits out the double-click time";
  // Centred on the click, its bottom edge on it (380 x 560, no frame).
  EXPECT_TRUE(wait_until(kStepTimeout, [&] { return x.position(*popover) == std::pair<int, int>{770, 510}; }))
      << x.position(*popover).first << "," << x.position(*popover).second;

  ASSERT_TRUE(panel.call_item("Activate", 960, 1070));
  ASSERT_TRUE(panel.call_item("Activate", 960, 1070));
  EXPECT_TRUE(wait_until(kStepTimeout, [&] { return !x.is_mapped(*popover); }));
  EXPECT_TRUE(wait_until(kStepTimeout, [&] { return popover_heard("tray-resume-latest", nullptr); }));
  EXPECT_EQ(heard_by("main"), json::array());
  EXPECT_FALSE(x.is_mapped(*main_window));
}

// A real panel (lxqt-panel) on the test's bus: it finds the item, gets an
// answer to every property it asks for, and draws an icon that reads on its
// dark background while a timer runs. Its picture is kept for a person to
// look at.
TEST_F(TrayTest, ARealPanelShowsTheIconLegiblyWhileATimerRuns) {
  const fs::path panel_exe = "/usr/bin/lxqt-panel";
  if (!fs::exists(panel_exe)) GTEST_SKIP() << "lxqt-panel is not installed (scripts/install-deps.sh installs it)";
  fs::create_directories(config_home() / "lxqt");
  std::ofstream(config_home() / "lxqt" / "panel.conf") << "[General]\n__userfile__=true\npanels=panel1\n\n"
                                                       << "[panel1]\nplugins=statusnotifier\nposition=Top\n"
                                                       << "panelSize=36\niconSize=24\nbackground-color=#3c3c3c\n\n"
                                                       << "[statusnotifier]\ntype=statusnotifier\n";
  auto panel_env = environment();
  panel_env["HOME"] = home.path().string();
  panel_env["QT_QPA_PLATFORM"] = "xcb";
  Process panel({panel_exe.string()}, panel_env, home.path() / "lxqt-panel.log");
  auto bus_call = [&](std::vector<std::string> call) {
    call.insert(call.begin(), {"/usr/bin/gdbus", "call", "--address", bus.address()});
    return run_command(call);
  };
  ASSERT_TRUE(wait_until(kStartTimeout, [&] {
    return bus_call({"--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus", "--method",
                     "org.freedesktop.DBus.NameHasOwner", "org.kde.StatusNotifierWatcher"})
               .starts_with("(true,)");
  })) << "the panel did not start; log:\n"
      << panel.log();

  auto host = start();
  EXPECT_EQ(run("popover", "timer_set_recording", {{"recording", true}, {"label", "Design review"}}), answered(nullptr));
  const std::string item = "org.kde.StatusNotifierItem-" + std::to_string(host->pid()) + "-";
  std::string registered;
  ASSERT_TRUE(wait_until(kStepTimeout, [&] {
    registered = bus_call({"--dest", "org.kde.StatusNotifierWatcher", "--object-path", "/StatusNotifierWatcher",
                           "--method", "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierWatcher",
                           "RegisteredStatusNotifierItems"});
    return registered.find(item) != std::string::npos;
  })) << registered << "\nhost log:\n"
      << host->log() << "\npanel log:\n"
      << panel.log();

  std::string windows;
  ASSERT_TRUE(wait_until(kStepTimeout, [&] {
    windows = run_command({"xdotool", "search", "--name", "^LXQt Panel$"});
    return !windows.empty();
  })) << panel.log();
  const unsigned long window = std::stoul(windows.substr(0, windows.find('\n')));

  // The icon is drawn once the panel has read the item's properties: a dark
  // glyph (the desktop here has no dark preference) inside a light outline,
  // which is what keeps it visible on the panel's dark grey.
  fs::create_directories(VELMORA_TEST_ARTIFACTS);
  const fs::path shot = fs::path(VELMORA_TEST_ARTIFACTS) / "lxqt-panel-tray.png";
  std::optional<Box> outline;
  long glyph = 0;
  EXPECT_TRUE(wait_until(kStepTimeout, [&] {
    if (!shoot(window, shot)) return false;
    outline = box_of(shot, "#f6f5f4");
    glyph = outline ? pixels_of(shot, "#2e3436", outline) : 0;
    return outline && outline->width >= 12 && outline->height >= 12 && glyph >= 20;
  })) << "outline " << (outline ? std::to_string(outline->width) + "x" + std::to_string(outline->height) : "none")
      << ", glyph pixels " << glyph << "; picture " << shot << "\npanel log:\n"
      << panel.log();
  EXPECT_EQ(panel.log().find("No such property"), std::string::npos) << panel.log();
}

TEST_F(FixtureTest, TheShortcutTogglesThePopoverOnceAndATakenOneFailsKeepingTheOld) {
  auto host = launch_fixture();
  wait_for_windows(*host);
  auto run = [&](const json& args) {
    return listener.run("popover", "command", "set_global_shortcut", args, kStepTimeout).value_or(json());
  };
  // A round trip through the popover's page: the host has handled what
  // came before it, such as the key's release.
  auto settled = [&] { return run({{"shortcut", "Ctrl+Shift+T"}}) == answered(nullptr); };

  run_command({"xdotool", "key", "ctrl+shift+t"});
  ASSERT_TRUE(wait_until(kStepTimeout, [&] { return x.is_mapped(*popover); })) << host->log();
  ASSERT_TRUE(settled());
  EXPECT_TRUE(x.is_mapped(*popover)) << "the release must not toggle again";
  run_command({"xdotool", "key", "ctrl+shift+t"});
  EXPECT_TRUE(wait_until(kStepTimeout, [&] { return !x.is_mapped(*popover); }));

  // Another program holds Ctrl+Alt+K.
  ASSERT_TRUE(x.grab_key("k", ControlMask | Mod1Mask));
  EXPECT_EQ(run({{"shortcut", "Ctrl+Alt+K"}}), failed("the shortcut is already in use by another program"));
  EXPECT_EQ(run({{"shortcut", "Ctrl+Shift+"}}),
            failed("invalid accelerator \"Ctrl+Shift+\": no key after the last \"+\""));
  run_command({"xdotool", "key", "ctrl+shift+t"});
  EXPECT_TRUE(wait_until(kStepTimeout, [&] { return x.is_mapped(*popover); })) << "the old shortcut still works";

  EXPECT_EQ(run({{"shortcut", "Ctrl+Alt+J"}}), answered(nullptr));
  run_command({"xdotool", "key", "ctrl+alt+j"});
  EXPECT_TRUE(wait_until(kStepTimeout, [&] { return !x.is_mapped(*popover); }));
}

TEST_F(FixtureTest, LaunchAtLoginAndDeviceFactsThroughTheBridge) {
  auto host = launch_fixture();
  auto facility = [&](const std::string& op) {
    return listener.run("popover", "facility", op, json::object(), kStepTimeout).value_or(json());
  };
  fs::path entry = config_home() / "autostart" / (kAppId + ".desktop");
  EXPECT_EQ(facility("autostart.is_enabled"), answered(false));
  EXPECT_EQ(facility("autostart.enable"), answered(nullptr));
  EXPECT_EQ(facility("autostart.is_enabled"), answered(true));
  EXPECT_NE(read_text(entry).find("Exec=" + std::string(VELMORA_FIXTURE_EXE) + "\n"), std::string::npos)
      << read_text(entry);
  EXPECT_EQ(run_command({"desktop-file-validate", entry.string()}), "");
  EXPECT_EQ(facility("autostart.disable"), answered(nullptr));
  EXPECT_FALSE(fs::exists(entry));

  auto info = listener.run("popover", "command", "native_device_info", json::object(), kStepTimeout).value_or(json());
  ASSERT_EQ(info.value("ok", false), true) << info.dump();
  std::string hostname = run_command({"/bin/hostname"});
  hostname = hostname.substr(0, hostname.find('\n'));
  // A pretty name, where the machine has one, comes first.
  if (!fs::exists("/etc/machine-info")) {
    EXPECT_EQ(info["value"]["machineName"], hostname);
  }
  EXPECT_FALSE(info["value"]["osName"].get<std::string>().empty());
}

}  // namespace
}  // namespace velmora_test

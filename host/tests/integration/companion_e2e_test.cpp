// The companion on the real desktop stack, end to end: the real program and
// web client signed in against the reference Service, the test playing the
// panel (the tray item and its menu on the session bus), the person (clicks
// and keys with xdotool, then no input at all) and the browser. The Service's
// own API is the judge of what happened to the timer. Every wait has a
// deadline; the only long one covers the minute of idleness.

#include "service_signin.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace velmora_test {
namespace {

const std::string kProduct = VELMORA_TEST_PRODUCT_NAME;
const fs::path kArtifacts = VELMORA_TEST_ARTIFACTS;
// One minute without input, up to 15 s until the watcher's next pass, and
// room for a loaded machine; short of the two minutes a threshold one step
// too high would take.
constexpr auto kIdleTimeout = 105s;
constexpr auto kIdleThreshold = 60s;

// Colours of the client's light theme that mark the idle prompt (a warning
// banner: its fill and its border) and its "Discard idle time" button.
const std::string kWarningSoftLight = "#fdf3e2";
const std::string kWarningBorderLight = "#d97706";
const std::string kDanger = "#dc2626";
// Where the settings gear sits in the popover's header, and in the settings
// the close button, the idle slider's one-minute mark and the idle detection
// row (label, value and slider). The header's recording dot pulses, so
// pictures are compared below the header.
constexpr int kGearX = 312;
constexpr int kGearY = 32;
constexpr int kOneMinuteX = 48;  // the track runs from 0 at x 43 to 60 at x 335
constexpr int kOneMinuteY = 193;
constexpr int kCloseSettingsX = 331;
constexpr int kCloseSettingsY = 93;
const Box kBelowHeader{0, 60, 380, 500};
const Box kIdleRow{20, 150, 340, 60};

std::string quoted(const std::string& verb, const std::string& text) { return verb + " \u201c" + text + "\u201d"; }

// Project, phase and activity as the companion names a running timer.
std::string timer_label(const json& favourite) {
  std::string label;
  for (const char* key : {"projectName", "phaseName", "taskName"}) {
    const json& name = favourite[key];
    if (!name.is_string() || name.get<std::string>().empty()) continue;
    if (!label.empty()) label += " \u00b7 ";
    label += name.get<std::string>();
  }
  return label;
}

// The tray title as seconds ("0:07", "12:34", "1:02:03"), or -1.
long title_seconds(const std::string& title) {
  std::smatch parts;
  if (std::regex_match(title, parts, std::regex(R"((\d+):(\d\d))"))) {
    return std::stol(parts[1]) * 60 + std::stol(parts[2]);
  }
  if (std::regex_match(title, parts, std::regex(R"((\d+):(\d\d):(\d\d))"))) {
    return std::stol(parts[1]) * 3600 + std::stol(parts[2]) * 60 + std::stol(parts[3]);
  }
  return -1;
}

class CompanionEndToEnd : public ServiceSignInTest {
 protected:
  void SetUp() override {
    ServiceSignInTest::SetUp();
    fs::create_directories(kArtifacts);
  }

  // The member's favourites the companion displays: the first three of the
  // list (nothing is stored for this installation yet). The demo workspace
  // has some; without them one is made from the member's recent work.
  void displayed_favourites(json& displayed) {
    ApiReply list = api("GET", "/favourites");
    ASSERT_EQ(list.status, 200) << list.body.dump();
    if (list.body.empty()) {
      ApiReply recent = api("GET", "/time-entries/recent");
      ASSERT_TRUE(recent.status == 200 && !recent.body.empty()) << "no recent work to make a favourite of";
      const json& work = recent.body[0];
      ApiReply made = api("POST", "/favourites",
                          {{"project_id", work["projectId"]}, {"task_id", work["taskId"]},
                           {"phase_id", work["phaseId"]}, {"billable", work["billable"]}, {"label", "Focus work"}});
      ASSERT_EQ(made.status / 100, 2) << made.body.dump();
      list = api("GET", "/favourites");
    }
    displayed = json::array();
    for (const auto& favourite : list.body) {
      if (displayed.size() < 3) displayed.push_back(favourite);
    }
  }

  json current_timer() {
    ApiReply reply = api("GET", "/time-entries/timer/current");
    return reply.status == 200 ? reply.body : json{{"status", reply.status}};
  }

  // The popover as the panel's left click shows it; already shown stays shown.
  void show_popover(FakePanel& panel) {
    if (x.is_mapped(*popover)) return;
    ASSERT_TRUE(panel.call_item("Activate", 960, 1070));
    ASSERT_TRUE(wait_until(kStepTimeout, [&] { return x.is_mapped(*popover); }));
  }

  void click(int at_x, int at_y) {
    run_command({"xdotool", "mousemove", "--window", std::to_string(*popover), std::to_string(at_x),
                 std::to_string(at_y), "click", "1"});
  }

  // Opens the settings with the gear in the header, takes the idle slider to
  // one minute with a press on its track where one minute lies, and closes
  // them. (The keyboard is no help here: the slider is disabled while the
  // host applies each change, and a key pressed then is lost.)
  void set_idle_minutes_to_one(const fs::path& before) {
    click(kGearX, kGearY);
    ASSERT_TRUE(keep_picture("companion-light-settings.png",
                             [&](const fs::path& file) { return differs(file, before, 500, kBelowHeader); }))
        << "the settings did not open";
    fs::path previous = kArtifacts / "settings-before-click.png";
    fs::copy_file(kArtifacts / "companion-light-settings.png", previous, fs::copy_options::overwrite_existing);
    // The button goes up only once the slider shows the new value: a release
    // that reaches it while it is disabled leaves it dragging after the
    // pointer.
    run_command({"xdotool", "mousemove", "--window", std::to_string(*popover), std::to_string(kOneMinuteX),
                 std::to_string(kOneMinuteY), "mousedown", "1"});
    bool moved = keep_picture("companion-light-settings.png",
                              [&](const fs::path& file) { return differs(file, previous, 100, kIdleRow); });
    run_command({"xdotool", "mouseup", "1"});
    ASSERT_TRUE(moved) << "the idle slider did not move";
    fs::remove(previous);
    fs::path settings = kArtifacts / "companion-light-settings.png";
    click(kCloseSettingsX, kCloseSettingsY);
    // Out of the way: a pointer resting on a button shows its tooltip.
    run_command({"xdotool", "mousemove", "1919", "1079"});
    ASSERT_TRUE(wait_until(kStepTimeout, [&] {
      fs::path now = kArtifacts / "settings-closed.png";
      bool closed = shoot(*popover, now) && differs(now, settings, 500, kBelowHeader);
      fs::remove(now);
      return closed;
    })) << "the settings did not close";
  }

  // Keeps a picture of the popover once it shows a drawn view.
  bool keep_picture(const std::string& name, const std::function<bool(const fs::path&)>& showing) {
    fs::path file = kArtifacts / name;
    return wait_until(kStepTimeout, [&] { return shoot(*popover, file) && colours(file) > 300 && showing(file); });
  }
};

TEST_F(CompanionEndToEnd, TheTrayStartsAFavouriteMirrorsItDiscardsIdleTimeAndStopsIt) {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  ASSERT_NE(bus, nullptr) << "run under scripts/desktop-session.sh";
  FakePanel panel(bus);
  ASSERT_TRUE(panel.owns_name()) << "another panel holds the watcher's name on this bus";
  ASSERT_NO_FATAL_FAILURE(start_service());
  ASSERT_NO_FATAL_FAILURE(install_desktop_entry());
  std::unique_ptr<Process> host;
  ASSERT_NO_FATAL_FAILURE(launch_program("host", host));
  ASSERT_NO_FATAL_FAILURE(sign_in(*host));

  json displayed;
  ASSERT_NO_FATAL_FAILURE(displayed_favourites(displayed));
  std::vector<json> offered;
  for (const auto& favourite : displayed) {
    if (favourite["unavailableReason"].is_null()) offered.push_back(favourite);
  }
  ASSERT_FALSE(offered.empty()) << displayed.dump();

  // The menu offers each displayed favourite by its label (or, without one,
  // its project) while no timer runs.
  auto offers_favourites = [&](const std::vector<std::string>& menu, bool recording) {
    if (menu.size() != offered.size() + 4) return false;
    for (std::size_t i = 0; i < offered.size(); ++i) {
      std::string name = offered[i]["label"].get<std::string>();
      if (name.empty()) name = offered[i]["projectName"].get<std::string>();
      const std::string& item = menu[i + 1];
      std::string end = recording ? "\u201d (disabled)" : "\u201d";
      if (!item.starts_with("Start \u201c" + name) || !item.ends_with(end)) return false;
    }
    return menu[offered.size() + 1] == "---" && menu[offered.size() + 2] == "Open " + kProduct &&
           menu.back() == "Quit";
  };
  ASSERT_TRUE(wait_until(kStartTimeout, [&] {
    auto menu = panel.menu_texts();
    return !menu.empty() && menu[0] == "Start a favourite: (disabled)" && offers_favourites(menu, false);
  })) << "menu: " << json(panel.menu_texts()).dump() << "\ndisplayed: " << displayed.dump() << "\nlog:\n"
      << host->log();

  // Choosing the first one, at once, starts its timer on the Service. The
  // menu comes from the popover's page, which may not listen to the tray yet:
  // the host holds the choice for it, so one choice is enough.
  const json& chosen = offered[0];
  std::string item = panel.menu_texts()[1];
  auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(panel.click_menu(panel.menu_id(item)));
  json first;
  ASSERT_TRUE(wait_until(kStepTimeout, [&] { return (first = current_timer()).is_object() && first.contains("id"); }))
      << "no timer on the Service: " << first.dump() << "\nService log:\n" << service->log() << "\nlog:\n" << host->log();
  EXPECT_TRUE(keep_picture("companion-light-signed-in.png", [](const fs::path&) { return true; }));
  EXPECT_EQ(first["projectId"], chosen["projectId"]);
  EXPECT_EQ(first["taskId"], chosen["taskId"]);
  EXPECT_EQ(first["phaseId"], chosen["phaseId"]);
  EXPECT_EQ(first["isRunning"], true);

  // The tray mirrors it: the title counts up from 0:00, the tooltip carries
  // it, the first item stops it and the favourites wait.
  std::string title;
  ASSERT_TRUE(wait_until(kStepTimeout, [&] {
    title = panel.property("Title").get<std::string>();
    return std::regex_match(title, std::regex("0:0[1-9]"));
  })) << "title: " << panel.property("Title");
  EXPECT_TRUE(wait_until(kStepTimeout, [&] {
    std::string now = panel.property("Title").get<std::string>();
    return panel.property("ToolTip")["title"] == kProduct + " \u2014 " + now && panel.property("Title") == now;
  })) << panel.property("ToolTip").dump();
  EXPECT_TRUE(wait_until(kStepTimeout, [&] {
    return title_seconds(panel.property("Title").get<std::string>()) > title_seconds(title);
  })) << "the title stands still at " << title;
  EXPECT_TRUE(wait_until(kStepTimeout, [&] {
    auto menu = panel.menu_texts();
    return !menu.empty() && menu[0] == quoted("Stop", timer_label(chosen)) && offers_favourites(menu, true);
  })) << json(panel.menu_texts()).dump();

  // The popover shows the running timer (light theme: the session's default).
  ASSERT_NO_FATAL_FAILURE(show_popover(panel));
  double light = 0;
  EXPECT_TRUE(keep_picture("companion-light-running.png", [&](const fs::path& file) {
    light = lightness(file);
    return light > 0.6;
  })) << "lightness " << light;
  fs::path running_shot = kArtifacts / "companion-light-running.png";
  long warning_before = pixels_of(running_shot, kWarningSoftLight);

  // Idle detection at one minute, set the way a person does.
  ASSERT_NO_FATAL_FAILURE(set_idle_minutes_to_one(running_shot));
  auto last_input = std::chrono::steady_clock::now();

  // A minute without input: "idle-detected" arrives and the prompt (a
  // warning banner) appears above the timer.
  fs::path prompt_shot = kArtifacts / "companion-light-idle-prompt.png";
  auto next_look = std::chrono::steady_clock::now();
  bool prompted = wait_until(kIdleTimeout, [&] {
    // A picture every two seconds is plenty and leaves the machine alone.
    if (std::chrono::steady_clock::now() < next_look) return false;
    next_look = std::chrono::steady_clock::now() + 2s;
    return shoot(*popover, prompt_shot) && pixels_of(prompt_shot, kWarningSoftLight) > warning_before + 5000;
  });
  ASSERT_TRUE(prompted) << "no idle prompt within " << kIdleTimeout.count() << " s; last picture at " << prompt_shot
                        << "\nlog:\n" << host->log();
  EXPECT_GE(std::chrono::steady_clock::now() - last_input, kIdleThreshold) << "the prompt came before a minute idle";

  // "Discard idle time" (the red button inside the banner): the entry so far
  // is stopped without the idle time and the work goes on in a new timer.
  auto banner = box_of(prompt_shot, kWarningBorderLight);
  auto discard = banner ? box_of(prompt_shot, kDanger, banner) : std::nullopt;
  ASSERT_TRUE(discard.has_value()) << "no Discard button in the prompt at " << prompt_shot;
  click(discard->x + discard->width / 2, discard->y + discard->height / 2);
  auto discarded = std::chrono::steady_clock::now();
  json second;
  ASSERT_TRUE(wait_until(kStepTimeout, [&] {
    second = current_timer();
    return second.is_object() && second.contains("id") && second["id"] != first["id"];
  })) << "no new timer after discarding: " << second.dump() << "\nService log:\n" << service->log();
  EXPECT_EQ(second["projectId"], first["projectId"]);
  EXPECT_EQ(second["taskId"], first["taskId"]);
  EXPECT_EQ(second["phaseId"], first["phaseId"]);
  // The tray counts the new timer from its start, not the discarded minute and more.
  std::string restarted;
  EXPECT_TRUE(wait_until(kStepTimeout, [&] {
    restarted = panel.property("Title").get<std::string>();
    long seconds = title_seconds(restarted);
    return seconds >= 0 && seconds < 30;
  })) << "title after discarding: " << restarted;
  std::string day = first["spentDate"].get<std::string>();
  ApiReply entries = api("GET", "/time-entries?from=" + day + "&to=" + day + "&user_id=" + first["userId"].get<std::string>());
  ASSERT_EQ(entries.status, 200) << entries.body.dump();
  json stopped;
  for (const auto& entry : entries.body) {
    if (entry["id"] == first["id"]) stopped = entry;
  }
  ASSERT_TRUE(stopped.is_object()) << entries.body.dump();
  EXPECT_EQ(stopped["isRunning"], false);
  // It ran at most from the menu choice to the click, less at least a minute.
  auto ran = std::chrono::duration_cast<std::chrono::seconds>(discarded - started).count() + 1;
  EXPECT_LE(stopped["hoursSeconds"].get<long>(), ran - 60) << stopped.dump() << " ran at most " << ran << " s";

  // The person switches the desktop to dark and starts the program again
  // (having moved the mouse: no idle time left over for the new process):
  // the session comes back from the keyring and the tray mirrors the timer
  // that kept running on the Service.
  ASSERT_TRUE(panel.click_menu(panel.menu_id("Quit")));
  ASSERT_EQ(host->wait_exit(kStepTimeout), 0) << host->log();
  run_command({"xdotool", "mousemove", "20", "20"});
  fs::create_directories(config_home() / "gtk-3.0");
  std::ofstream(config_home() / "gtk-3.0" / "settings.ini") << "[Settings]\ngtk-application-prefer-dark-theme=1\n";
  extra_env["GTK_THEME"] = "Adwaita:dark";
  ASSERT_NO_FATAL_FAILURE(launch_program("dark", host));
  ASSERT_TRUE(wait_until(kStartTimeout, [&] {
    auto menu = panel.menu_texts();
    return !menu.empty() && menu[0] == quoted("Stop", timer_label(chosen));
  })) << json(panel.menu_texts()).dump() << "\nlog:\n" << host->log();
  ASSERT_NO_FATAL_FAILURE(show_popover(panel));
  double dark = 1;
  EXPECT_TRUE(keep_picture("companion-dark-running.png", [&](const fs::path& file) {
    dark = lightness(file);
    return dark < 0.4;
  })) << "lightness " << dark;

  // "Stop" in the tray stops the timer on the Service and clears the title.
  ASSERT_TRUE(panel.click_menu(panel.menu_id(quoted("Stop", timer_label(chosen)))));
  json none;
  ASSERT_TRUE(wait_until(kStepTimeout, [&] { return (none = current_timer()).is_null(); })) << none.dump();
  EXPECT_TRUE(wait_until(kStepTimeout, [&] {
    return panel.property("Title") == "" && panel.property("ToolTip")["title"] == kProduct;
  })) << panel.property("Title") << " " << panel.property("ToolTip").dump();
  EXPECT_TRUE(wait_until(kStepTimeout, [&] {
    auto menu = panel.menu_texts();
    return !menu.empty() && menu[0] == "Start a favourite: (disabled)" && offers_favourites(menu, false);
  })) << json(panel.menu_texts()).dump();
  EXPECT_TRUE(keep_picture("companion-dark-stopped.png", [&](const fs::path& file) { return lightness(file) < 0.4; }));
}

}  // namespace
}  // namespace velmora_test

/*
 * Tests the XDG autostart entry behind the bridge's autostart.* facility operations. Each fixture
 * gets its own temporary config home, which its destructor deletes. The fixture wires an
 * XdgAutostart into a Facilities object and drives it through Facilities::run, so the checks cover
 * both the .desktop file on disk and the answers a page receives. A separate test pins how the
 * executable path is escaped for the Exec line.
 */
#include "lib/bridge/facilities.hpp"
#include "platform/fake/fakes.hpp"
#include "platform/linux/xdg_autostart.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace orvane_desktop_lib::platform::linux_desktop {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// mkdtemp replaces the trailing XXXXXX in place and creates the directory, so it needs a writable
// copy of the pattern. A null return becomes an exception, which aborts fixture construction
// before any test body runs.
fs::path fresh_directory() {
  std::string pattern = (fs::temp_directory_path() / "velmora-autostart-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

class Autostart : public testing::Test {
 protected:
  // Cleanup sits in the destructor, so the directory is removed even when an assertion ends the
  // test early.
  ~Autostart() override { fs::remove_all(config_home); }

  std::string entry_text() {
    std::ifstream in(autostart.entry_path());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Captures the callback's result synchronously. If run never calls back, the test sees a "no
  // answer" failure instead of an empty optional.
  bridge::CommandResult operation(const std::string& op) {
    std::optional<bridge::CommandResult> answer;
    facilities.run(op, json::object(), window, [&](bridge::CommandResult result) { answer = std::move(result); });
    return answer.value_or(bridge::fail("no answer"));
  }

  // Declared before autostart and facilities, so the directory exists before they are built from
  // it; member order fixes construction order.
  const fs::path config_home = fresh_directory();
  XdgAutostart autostart{config_home, "com.velmora.time", "Velmora Time", "/opt/Velmora Time/velmora-time"};
  const config::BuildConfig config{};
  fake::FakeOpener opener;
  fake::FakeWindow window{"popover"};
  // Passing the autostart pointer is what makes the autostart operations available; the failure
  // test builds a Facilities without it to show the other case.
  bridge::Facilities facilities{config, opener, &autostart};
};

TEST_F(Autostart, TheFacilityOperationsWriteReadAndRemoveTheEntry) {
  EXPECT_EQ(operation("autostart.is_enabled"), bridge::ok(false));
  EXPECT_EQ(operation("autostart.enable"), bridge::ok());
  EXPECT_EQ(autostart.entry_path(), config_home / "autostart" / "com.velmora.time.desktop");
  EXPECT_EQ(operation("autostart.is_enabled"), bridge::ok(true));
  EXPECT_EQ(entry_text(),
            "[Desktop Entry]\nType=Application\nName=Velmora Time\nExec=\"/opt/Velmora Time/velmora-time\"\n"
            "Terminal=false\nNoDisplay=true\nX-GNOME-Autostart-enabled=true\n");
  EXPECT_EQ(operation("autostart.enable"), bridge::ok()) << "enabling twice is fine";
  EXPECT_EQ(operation("autostart.disable"), bridge::ok());
  EXPECT_FALSE(fs::exists(autostart.entry_path()));
  EXPECT_EQ(operation("autostart.disable"), bridge::ok()) << "nothing to remove is fine";
  EXPECT_EQ(operation("autostart.is_enabled"), bridge::ok(false));
}

TEST_F(Autostart, AnEntrySwitchedOffByTheSessionReadsAsDisabled) {
  // Writing the entry by hand with Hidden=true or X-GNOME-Autostart-enabled=false checks that
  // is_enabled reads the file's flags rather than only testing whether the file exists.
  fs::create_directories(autostart.entry_path().parent_path());
  std::ofstream(autostart.entry_path()) << "[Desktop Entry]\nType=Application\nExec=x\nHidden=true\n";
  EXPECT_EQ(operation("autostart.is_enabled"), bridge::ok(false));
  std::ofstream(autostart.entry_path()) << "[Desktop Entry]\nType=Application\nExec=x\nX-GNOME-Autostart-enabled=false\n";
  EXPECT_EQ(operation("autostart.is_enabled"), bridge::ok(false));
}

TEST_F(Autostart, FailuresAnswerTheirText) {
  // A file where the autostart folder should be.
  std::ofstream(config_home / "autostart") << "";
  auto result = operation("autostart.enable");
  ASSERT_TRUE(std::holds_alternative<bridge::CommandError>(result));
  // Only the start of the error text is fixed, so the full text is streamed to make a mismatch
  // readable.
  EXPECT_TRUE(std::get<bridge::CommandError>(result).text.starts_with("could not create ")) << std::get<bridge::CommandError>(result).text;
  // Without an autostart object, the operation answers a fixed failure text rather than reporting
  // false.
  bridge::Facilities without{config, opener};
  std::optional<bridge::CommandResult> answer;
  without.run("autostart.is_enabled", json::object(), window, [&](bridge::CommandResult r) { answer = r; });
  EXPECT_EQ(answer, bridge::fail("launch at login is not available"));
}

TEST(DesktopExec, QuotesPathsThatNeedItAndEscapesFieldCodes) {
  // A plain path is left unquoted; a space forces the whole argument into double quotes; a percent
  // sign is doubled to "%%" so it is not read as a field code.
  EXPECT_EQ(desktop_exec_argument("/usr/bin/velmora-time"), "/usr/bin/velmora-time");
  EXPECT_EQ(desktop_exec_argument("/opt/a b/x"), "\"/opt/a b/x\"");
  EXPECT_EQ(desktop_exec_argument("/opt/100%/x"), "/opt/100%%/x");
  // Inside quotes: \" \$ \` \\ ; then every backslash doubled for the file.
  EXPECT_EQ(desktop_exec_argument("/o\"p$t/x"), "\"/o\\\\\"p\\\\$t/x\"");
}

}  // namespace
}  // namespace orvane_desktop_lib::platform::linux_desktop

/*
 * Gives each desktop test a throwaway home and the launches built on it. HostTest creates XDG data
 * and config directories and installs a shell script as the default http and https handler, so
 * every URL the program opens is written to a text file. It starts processes with that environment
 * plus any extra variables. FixtureTest adds the report listener on the fixture port and a launch
 * that waits for the page's "done" report. answered, failed and outcome shape reports into {ok,
 * value} or {ok, error} so they compare directly.
 */
#pragma once

// The launches the desktop tests share: a private home per test, the real
// program or its fixture build, and the fixture page's reports.

#include "desktop_harness.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace velmora_test {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr auto kStartTimeout = 30s;
constexpr auto kStepTimeout = 15s;
inline const std::string kAppId = VELMORA_TEST_APP_ID;
inline const std::string kListener = "http://127.0.0.1:" + std::to_string(VELMORA_FIXTURE_PORT);

// A private home for one launch: fresh web storage and a default browser
// that only records the URLs it is given.
class HostTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(data_home() / "applications");
    fs::create_directories(config_home());
    fs::path recorder = home.path() / "record-url.sh";
    // The script appends its first argument as one line to opened_file(), so tests can search that
    // file for each URL handed to the default browser.
    std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened_file().string() << "'\n";
    // The desktop entry's Exec can only run the script with the execute bit; owner_all replaces
    // every other permission bit.
    fs::permissions(recorder, fs::perms::owner_all);
    std::ofstream(data_home() / "applications" / "velmora-test-recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=URL recorder\nNoDisplay=true\n"
        << "Exec=" << recorder.string() << " %u\n"
        << "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
    // With XDG_CONFIG_HOME pointing here, this list makes the recorder entry the handler for both
    // schemes.
    std::ofstream(config_home() / "mimeapps.list")
        << "[Default Applications]\n"
        << "x-scheme-handler/http=velmora-test-recorder.desktop\n"
        << "x-scheme-handler/https=velmora-test-recorder.desktop\n";
  }

  fs::path data_home() const { return home.path() / "data"; }
  fs::path config_home() const { return home.path() / "config"; }
  fs::path opened_file() const { return home.path() / "opened-urls.txt"; }

  std::map<std::string, std::string> environment() const {
    // Tests fill extra_env before launching, for example DBUS_SESSION_BUS_ADDRESS, but the four
    // variables set below always override it.
    auto env = extra_env;
    env["XDG_DATA_HOME"] = data_home().string();
    env["XDG_CONFIG_HOME"] = config_home().string();
    env["XDG_CACHE_HOME"] = (home.path() / "cache").string();
    env["NO_AT_BRIDGE"] = "1";
    return env;
  }

  std::unique_ptr<Process> launch(const std::string& exe, const std::string& name,
                                  std::vector<std::string> arguments = {}) {
    // The executable becomes argv[0]; the log is named after `name`, so "second" writes
    // home/second.log.
    arguments.insert(arguments.begin(), exe);
    return std::make_unique<Process>(arguments, environment(), home.path() / (name + ".log"));
  }

  // Waits until both app windows of `host` exist; fails the test otherwise.
  void wait_for_windows(Process& host) {
    // The lambda stores both lookups on every poll, so after success main_window and popover hold
    // the ids later expectations dereference.
    ASSERT_TRUE(wait_until(kStartTimeout, [&] {
      main_window = x.find_window(host.pid(), "main");
      popover = x.find_window(host.pid(), "popover");
      return main_window && popover;
    })) << "windows of the host did not appear; log:\n"
        << host.log();
  }

  TempDir home;
  XDisplay x;
  std::map<std::string, std::string> extra_env;
  std::optional<unsigned long> main_window;
  std::optional<unsigned long> popover;
};

// The fixture build serves a page that calls the bridge and reports back.
class FixtureTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ASSERT_TRUE(listener.listening()) << "port " << VELMORA_FIXTURE_PORT << " is taken";
  }

  std::unique_ptr<Process> launch_fixture() {
    auto host = launch(VELMORA_FIXTURE_EXE, "fixture");
    // EXPECT rather than ASSERT: the host is still returned, and later step() calls then show
    // which reports are missing.
    auto done = listener.wait_for("done", kStartTimeout);
    EXPECT_TRUE(done.has_value()) << "the fixture page did not finish; crashed: "
                                  << listener.report("crashed").value_or(json()).dump() << "\nlog:\n"
                                  << host->log();
    return host;
  }

  // A missing report becomes {"missing": name}, which never equals an expected outcome, so the
  // failure message names the step.
  json step(const std::string& name) { return listener.report(name).value_or(json{{"missing", name}}); }

  ReportListener listener{VELMORA_FIXTURE_PORT};
};

inline json answered(const json& value) { return {{"ok", true}, {"value", value}}; }
inline json failed(const std::string& text) { return {{"ok", false}, {"error", text}}; }

// For example, {"step":"app_name","view":"main","ok":true,"value":"V"} becomes
// {"ok":true,"value":"V"}.
inline json outcome(const json& report) {
  json result = report;
  result.erase("view");
  result.erase("step");
  return result;
}

}  // namespace velmora_test

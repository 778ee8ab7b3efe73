// Runs the real program (and its fixture build) on the session's display,
// bus and keyring. Every wait is bounded by a deadline.

#include "host_fixtures.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace velmora_test {
namespace {

// Both windows exist but stay unmapped, before and after the client reports ready; the log line is
// the only readiness signal checked.
TEST_F(HostTest, StartsWithBothWindowsHiddenAndTheEmbeddedClientReportsReady) {
  auto host = launch(VELMORA_HOST_EXE, "host");
  wait_for_windows(*host);
  EXPECT_FALSE(x.is_mapped(*main_window));
  EXPECT_FALSE(x.is_mapped(*popover));
  EXPECT_EQ(x.title(*main_window), VELMORA_TEST_PRODUCT_NAME);

  // The built client sends frontend_ready once it has mounted.
  EXPECT_TRUE(wait_until(kStartTimeout, [&] {
    return host->log().find("[self-heal] web client reported ready") != std::string::npos;
  })) << host->log();
  EXPECT_FALSE(x.is_mapped(*main_window));
  EXPECT_FALSE(x.is_mapped(*popover));
  EXPECT_TRUE(host->running());
}

TEST_F(HostTest, SecondLaunchShowsThePopoverAndExitsWhileTheFirstRunsOn) {
  auto host = launch(VELMORA_HOST_EXE, "host");
  wait_for_windows(*host);
  ASSERT_TRUE(wait_until(kStartTimeout, [&] {
    return host->log().find("[self-heal] web client reported ready") != std::string::npos;
  }));

  // The second launch carries a sign-in link and must exit 0 after passing it to the running
  // instance.
  auto second = launch(VELMORA_HOST_EXE, "second", {"velmoratime://callback?code=secret-code-123"});
  EXPECT_EQ(second->wait_exit(kStepTimeout), 0) << second->log();
  EXPECT_TRUE(wait_until(kStepTimeout, [&] { return x.is_mapped(*popover); }));
  EXPECT_FALSE(x.is_mapped(*main_window));
  EXPECT_TRUE(host->running());
  // The second process never creates a main window of its own.
  EXPECT_FALSE(x.find_window(second->pid(), "main").has_value());
  // The link reached the running process, which never writes its code out.
  EXPECT_TRUE(wait_until(kStepTimeout, [&] { return host->log().find("sign-in link arrived") != std::string::npos; }));
  // The code from the link must not appear anywhere in the host's log.
  EXPECT_EQ(host->log().find("secret-code-123"), std::string::npos);

  fs::create_directories(VELMORA_TEST_ARTIFACTS);
  fs::path shot = fs::path(VELMORA_TEST_ARTIFACTS) / "popover.png";
  // Removing an old shot makes fs::exists below see only a picture from this run.
  fs::remove(shot);
  // The first frames after mapping may still be blank: keep the first shot
  // that shows something drawn (more than one colour).
  bool painted = wait_until(kStepTimeout, [&] {
    run_command({"import", "-window", std::to_string(*popover), shot.string()});
    // identify's %k is the number of distinct colours; "1" means a blank single-colour frame.
    return fs::exists(shot) && run_command({"identify", "-format", "%k", shot.string()}) != "1";
  });
  EXPECT_TRUE(painted) << "the popover shows nothing drawn; last shot at " << shot;
}

TEST_F(HostTest, ClosingMainHidesItAndTheProcessLivesOn) {
  auto host = launch(VELMORA_HOST_EXE, "host");
  wait_for_windows(*host);

  // The close request is sent first; the second launch below only serves to show that it has been
  // handled.
  x.request_close(*main_window);
  // A second launch is handled after the close request that came first; once
  // its popover shows, the close has been dealt with.
  auto second = launch(VELMORA_HOST_EXE, "second");
  EXPECT_EQ(second->wait_exit(kStepTimeout), 0) << second->log();
  ASSERT_TRUE(wait_until(kStepTimeout, [&] { return x.is_mapped(*popover); }));

  EXPECT_TRUE(host->running()) << host->log();
  EXPECT_TRUE(x.exists(*main_window)) << "main was destroyed instead of hidden";
  EXPECT_FALSE(x.is_mapped(*main_window));
  // The same window id is still found by role, so main was hidden and not recreated.
  EXPECT_EQ(x.find_window(host->pid(), "main"), main_window);
}

TEST_F(HostTest, WithoutASessionBusASecondInstanceStillExits) {
  // No bus listens at this path, so the single-instance check must work without D-Bus; the second
  // launch still has to log "already running" and exit 0.
  extra_env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (home.path() / "no-bus").string();
  auto host = launch(VELMORA_HOST_EXE, "host");
  wait_for_windows(*host);

  auto second = launch(VELMORA_HOST_EXE, "second");
  // The longer start timeout applies here, since the second instance has no bus to reach the first
  // through.
  EXPECT_EQ(second->wait_exit(kStartTimeout), 0) << second->log();
  EXPECT_NE(second->log().find("already running"), std::string::npos) << second->log();
  EXPECT_TRUE(host->running());
}

TEST_F(FixtureTest, CommandsAnswerJsonAndBadCallsTheirErrorText) {
  auto host = launch_fixture();

  auto bridge = step("bridge");
  // Defaults of false and "" make an absent field fail the expectation instead of throwing.
  EXPECT_EQ(bridge.value("present", false), true);
  EXPECT_EQ(bridge.value("frozen", false), true);
  EXPECT_EQ(bridge.value("origin", ""), "velmora-app://app");

  EXPECT_EQ(outcome(step("frontend_ready")), answered(nullptr));
  EXPECT_EQ(outcome(step("bad_args")),
            failed("invalid args for command keychain_set: missing string argument \"value\""));
  EXPECT_EQ(outcome(step("unknown_command")), failed("unknown command: take_pending_native_events"));
  EXPECT_EQ(outcome(step("app_name")), answered(VELMORA_TEST_PRODUCT_NAME));
  EXPECT_EQ(outcome(step("app_version")), answered(VELMORA_TEST_VERSION));
  EXPECT_EQ(outcome(step("app_identifier")), answered(kAppId));
  EXPECT_EQ(outcome(step("set_title")), answered(nullptr));
  EXPECT_EQ(outcome(step("open_file_url")),
            failed("only http, https and mailto URLs can be opened: file:///etc/passwd"));
  EXPECT_EQ(outcome(step("shortcut_facility")), failed("unknown operation: global_shortcut.register"));

  auto assets = step("assets");
  EXPECT_EQ(assets.value("missing_status", 0), 404);
  EXPECT_EQ(assets.value("script_status", 0), 200);
  EXPECT_EQ(assets.value("script_type", ""), "text/javascript");
  // connect-src admits the listener's origin, so the page can report only to this test and to
  // https.
  EXPECT_EQ(assets.value("policy", ""),
            "default-src 'self'; connect-src 'self' https: " + kListener +
                "; img-src 'self' data:; style-src 'self' 'unsafe-inline'; script-src 'self'");
  // The view field is copied from the report itself, so only the other three fields are checked.
  EXPECT_EQ(step("policy"), (json{{"view", step("policy").value("view", "")},
                                  {"step", "policy"},
                                  {"inline_ran", false},
                                  {"foreign_fetch", "blocked"}}));

  EXPECT_EQ(step("events").value("heard", json()), json::parse(R"([{"event": "fixture-event", "payload": {"n": 1}}])"));

  wait_for_windows(*host);
  // The title is polled until it changes, with the last one printed on failure.
  EXPECT_TRUE(wait_until(kStepTimeout, [&] { return x.title(*main_window) == "Fixture title"; }))
      << x.title(*main_window);
  EXPECT_TRUE(host->log().find("[self-heal] web client reported ready") != std::string::npos);
}

TEST_F(FixtureTest, KeychainItemsAreSharedWithOtherSecretServiceClients) {
  // The secret reaches secret-tool on standard input; the clear below makes the page's write start
  // from an empty slot.
  run_command({"secret-tool", "store", "--label=written by secret-tool", "service", kAppId, "account",
               "fixture-from-tool"},
              "stored by secret-tool");
  run_command({"secret-tool", "clear", "service", kAppId, "account", "fixture-from-page"});
  auto host = launch_fixture();

  EXPECT_EQ(outcome(step("keychain_get_from_tool")), answered("stored by secret-tool"));
  EXPECT_EQ(outcome(step("keychain_set_from_page")), answered(nullptr));
  // The page's write must be readable by another Secret Service client, compared as exact output.
  EXPECT_EQ(run_command({"secret-tool", "lookup", "service", kAppId, "account", "fixture-from-page"}),
            "written by the page");
  EXPECT_EQ(outcome(step("keychain_get_empty")), answered(""));
  EXPECT_EQ(outcome(step("keychain_get_missing")), answered(nullptr));
  EXPECT_EQ(outcome(step("keychain_delete_missing")), answered(nullptr));
}

TEST_F(FixtureTest, ExternalLinksGoToTheSystemBrowserAndNeverLoadInTheWindow) {
  auto host = launch_fixture();
  auto opened = [&](const std::string& via) {
    return wait_until(kStepTimeout, [&] {
      // Each expected URL carries the listener's origin and a via= tag naming how it was opened.
      return read_text(opened_file()).find(kListener + "/external-page?via=" + via) != std::string::npos;
    });
  };
  EXPECT_TRUE(opened("link")) << "opened: " << read_text(opened_file()) << "\nlog:\n" << host->log();

  // A person's click on a target="_blank" link asks for a new window.
  auto second = launch(VELMORA_FIXTURE_EXE, "second");
  EXPECT_EQ(second->wait_exit(kStepTimeout), 0);
  wait_for_windows(*host);
  ASSERT_TRUE(wait_until(kStepTimeout, [&] { return x.is_mapped(*popover); }));
  // Clicks at 20,20 inside the popover, the spot expected to hold the target="_blank" link.
  run_command({"xdotool", "mousemove", "--window", std::to_string(*popover), "20", "20", "click", "1"});
  EXPECT_TRUE(opened("new-window")) << "opened: " << read_text(opened_file());
  // A window opened by script must not reach the browser.
  EXPECT_EQ(read_text(opened_file()).find("via=script-window"), std::string::npos);

  auto after = step("after_navigation");
  // rfind with position 0 is a prefix test: the window stayed on the app's own origin.
  EXPECT_EQ(after.value("href", "").rfind("velmora-app://app/", 0), 0u) << after.dump();
  // Neither the web page nor the policy probe ever reached the listener.
  EXPECT_TRUE(listener.other_requests().empty());
}

TEST_F(FixtureTest, ASilentSecretServiceFailsKeychainCallsInsteadOfHangingTheHost) {
  PrivateBus bus(home.path() / "bus");
  ASSERT_TRUE(bus.ready());
  // The name is owned but calls are never answered, so every keychain call can end only through
  // the host's own deadline.
  SilentSecretService silent(bus.address());
  ASSERT_TRUE(silent.owns_name());
  extra_env["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
  auto host = launch_fixture();

  // The expected text carries the fixture build's keychain timeout, in seconds.
  const json late =
      failed("keychain did not answer within " + std::to_string(VELMORA_FIXTURE_KEYCHAIN_SECONDS) + " seconds");
  EXPECT_EQ(outcome(step("keychain_get_from_tool")), late);
  EXPECT_EQ(outcome(step("keychain_set_from_page")), late);
  EXPECT_EQ(outcome(step("keychain_delete_missing")), late);
  // Calls after the stuck ones were still served.
  EXPECT_EQ(outcome(step("app_identifier")), answered(kAppId));
  EXPECT_TRUE(host->running());
}

TEST_F(FixtureTest, WithoutASecretServiceThePageGetsTheStoresOwnErrorText) {
  PrivateBus bus(home.path() / "bus");
  ASSERT_TRUE(bus.ready());
  extra_env["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
  auto host = launch_fixture();

  // The private bus has no Secret Service on it, so each call fails, and the error must name
  // org.freedesktop.secrets.
  for (const char* name : {"keychain_get_from_tool", "keychain_set_from_page", "keychain_delete_missing"}) {
    auto result = outcome(step(name));
    EXPECT_EQ(result.value("ok", true), false) << name;
    EXPECT_NE(result.value("error", "").find("org.freedesktop.secrets"), std::string::npos) << result.dump();
  }
}

}  // namespace
}  // namespace velmora_test

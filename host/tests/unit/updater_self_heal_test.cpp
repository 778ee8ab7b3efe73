/*
 * Tests the recovery path and the bridge facility that sit on top of the updater. try_update
 * checks, installs and then calls a restart callback, logging one line per outcome. arm calls a
 * recovery callback unless the frontend is marked ready before a deadline. UpdateFacility runs
 * checks and installs through injected task runners and sends download reports tagged with the
 * calling window. It installs only what the most recently started check found.
 */
#include "lib/bridge/facilities.hpp"
#include "lib/self_heal/watchdog.hpp"
#include "lib/updater/update_facility.hpp"
#include "platform/fake/fakes.hpp"
#include "updater_keys.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

namespace odl = orvane_desktop_lib;
namespace up = orvane_desktop_lib::updater;
using velmora_test::read_text;
using velmora_test::SigningKey;
using velmora_test::TempDir;
using velmora_test::write_text;

namespace {

constexpr const char* kEndpoint = "http://127.0.0.1:8787/downloads/updater.json";
constexpr const char* kArtifactUrl = "http://127.0.0.1:8787/downloads/velmora-time";

class FakeHttp final : public up::HttpClient {
 public:
  std::map<std::string, std::string> bodies;
  // Announces no content length and one progress chunk for the whole body. For "fixed build" that
  // is 11, which the facility test expects.
  up::FetchResult get(const std::string& url, const up::ReportDownload& report) override {
    auto it = bodies.find(url);
    if (it == bodies.end()) return std::string("HTTP 404");
    report(up::DownloadStarted{std::nullopt});
    report(up::DownloadProgress{it->second.size()});
    report(up::DownloadFinished{});
    return up::Body{it->second};
  }
};

class SelfHealTest : public ::testing::Test {
 protected:
  TempDir dir;
  SigningKey key{dir.path()};
  std::filesystem::path installed = dir.path() / "velmora-time";
  std::filesystem::path artifact = dir.path() / "velmora-time-2.0.0";
  FakeHttp http;
  std::vector<std::string> lines;
  // Counts calls to the restart callback, which must stay zero when installation fails.
  int restarts = 0;

  void SetUp() override {
    write_text(installed, "old build");
    write_text(artifact, "fixed build");
    http.bodies[kArtifactUrl] = "fixed build";
  }
  void publish(const std::string& version, const std::string& signature) {
    http.bodies[kEndpoint] = nlohmann::json{{"version", version},
                                            {"platforms", {{"linux-x86_64", {{"url", kArtifactUrl}, {"signature", signature}}}}}}
                                 .dump();
  }
  // The installed version is 1.0.0, so a 2.0.0 manifest offers an update and a 1.0.0 one does not.
  up::Updater updater(std::string public_key) {
    return up::Updater({kEndpoint, std::move(public_key), "1.0.0", installed.string()}, http);
  }
  // The restart callback counts the call and returns "exec failed", which try_update logs as a
  // failure after installing.
  void attempt(const up::Updater& u) {
    odl::self_heal::try_update(
        u, [this] { ++restarts; return std::string("exec failed"); },
        [this](std::string_view line) { lines.emplace_back(line); });
  }
};

TEST_F(SelfHealTest, EachOutcomeIsOneExactLine) {
  // "velmora-time" is the last path segment of kArtifactUrl, so the signed file name matches the
  // download.
  publish("2.0.0", key.sign_release(artifact, "2.0.0", "velmora-time"));
  attempt(updater(key.public_base64()));
  // The install succeeds and the program is replaced. Only the failed restart is reported as the
  // failure.
  EXPECT_EQ(lines, (std::vector<std::string>{"[self-heal] installing update 2.0.0",
                                             "[self-heal] update check/install failed: exec failed"}));
  EXPECT_EQ(restarts, 1);
  EXPECT_EQ(read_text(installed), "fixed build");

  lines.clear();
  publish("1.0.0", key.sign_release(artifact, "1.0.0", "velmora-time"));
  attempt(updater(key.public_base64()));
  EXPECT_EQ(lines, (std::vector<std::string>{"[self-heal] no update available — cannot auto-recover a broken frontend "
                                             "(a fixed build must be published)"}));

  lines.clear();
  attempt(updater(""));
  EXPECT_EQ(lines, (std::vector<std::string>{"[self-heal] update check/install failed: this build has no update "
                                             "verification key, so it installs no updates"}));
}

// Serves a body other than the signed artifact. The check passes, but install finds the signature
// does not match, so nothing is replaced and restart is never called.
TEST_F(SelfHealTest, ABadSignatureIsReportedAndNothingIsReplacedOrRestarted) {
  write_text(installed, "old build");
  http.bodies[kArtifactUrl] = "evil build";
  publish("2.0.0", key.sign_release(artifact, "2.0.0", "velmora-time"));
  attempt(updater(key.public_base64()));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "[self-heal] installing update 2.0.0");
  EXPECT_EQ(lines[1], "[self-heal] update check/install failed: the update's signature does not verify: the "
                      "signature does not match the file");
  EXPECT_EQ(restarts, 0);
  EXPECT_EQ(read_text(installed), "old build");
}

TEST(Watchdog, RecoversOnlyWhenTheClientIsNotReadyByTheDeadline) {
  for (bool ready : {false, true}) {
    odl::self_heal::FrontendHealth health;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> lines;
    // recovered and lines are shared between the test thread and the callbacks, so both are read
    // and written under mutex.
    bool recovered = false;
    odl::self_heal::arm(
        health,
        [&] {
          std::lock_guard lock(mutex);
          recovered = true;
          changed.notify_all();
        },
        [&](std::string_view line) {
          std::lock_guard lock(mutex);
          lines.emplace_back(line);
        },
        std::chrono::milliseconds(200));
    // Marks ready immediately, well before the 200 ms deadline, so recovery must not run. wait_for
    // then times out after 2 seconds and returns false.
    if (ready) health.ready = true;
    std::unique_lock lock(mutex);
    bool done = changed.wait_for(lock, std::chrono::seconds(2), [&] { return recovered; });
    EXPECT_EQ(done, !ready);
    EXPECT_EQ(lines, ready ? std::vector<std::string>{}
                           : std::vector<std::string>{"[self-heal] frontend did not signal ready within 15s; attempting "
                                                      "to recover a broken bundle via an update"});
  }
}

TEST_F(SelfHealTest, FacilityChecksThenInstallsWithReportsToTheCallingWindow) {
  publish("2.0.0", key.sign_release(artifact, "2.0.0", "velmora-time"));
  auto u = updater(key.public_base64());
  std::vector<nlohmann::json> events;
  // Both runners call tasks inline, so each bridge call answers before run returns. The emit
  // callback collects event payloads.
  up::UpdateFacility updates({u, [](up::UpdateFacility::Task t) { t(); }, [](up::UpdateFacility::Task t) { t(); },
                              [&](nlohmann::json payload) { events.push_back(std::move(payload)); },
                              [] { return std::string("cannot restart in a test"); }});
  odl::config::BuildConfig config;
  odl::platform::fake::FakeOpener opener;
  odl::platform::fake::FakeWindow window{"popover"};
  odl::bridge::Facilities facilities(config, opener, nullptr, &updates);
  auto call = [&](std::string_view op, nlohmann::json args) {
    std::optional<odl::bridge::CommandResult> answer;
    facilities.run(op, args, window, [&](odl::bridge::CommandResult r) { answer = std::move(r); });
    EXPECT_TRUE(answer.has_value()) << op;
    return answer.value_or(odl::bridge::fail("no answer"));
  };

  // Before any check has found something, install is refused.
  EXPECT_EQ(call("updater.download_and_install", nlohmann::json::object()),
            odl::bridge::fail("no update to install: the latest check found none"));
  EXPECT_EQ(call("updater.check", {{"target", 5}}).index(), 1u);
  // A page may name another platform's target: the host checks for its own.
  for (const auto& args : {nlohmann::json{{"target", "macos-universal"}}, nlohmann::json::object()}) {
    auto found = std::get<nlohmann::json>(call("updater.check", args));
    EXPECT_EQ(found["version"], "2.0.0") << args;
    EXPECT_EQ(found["target"], "linux-x86_64") << args;
    EXPECT_EQ(found["currentVersion"], "1.0.0") << args;
  }

  // Reports are emitted with the calling window's label, popover, and the body is installed.
  EXPECT_EQ(call("updater.download_and_install", nlohmann::json::object()), odl::bridge::ok());
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], (nlohmann::json{{"window", "popover"}, {"event", "Started"}, {"data", {{"contentLength", nullptr}}}}));
  EXPECT_EQ(events[1], (nlohmann::json{{"window", "popover"}, {"event", "Progress"}, {"data", {{"chunkLength", 11}}}}));
  EXPECT_EQ(events[2], (nlohmann::json{{"window", "popover"}, {"event", "Finished"}}));
  EXPECT_EQ(read_text(installed), "fixed build");
  EXPECT_EQ(call("process.restart", nlohmann::json::object()), odl::bridge::fail("cannot restart in a test"));

  // Facilities built without an update facility answer updater calls with "updates are not
  // available".
  odl::bridge::Facilities without(config, opener);
  std::optional<odl::bridge::CommandResult> answer;
  without.run("updater.check", nlohmann::json::object(), window, [&](odl::bridge::CommandResult r) { answer = r; });
  EXPECT_EQ(answer, odl::bridge::fail("updates are not available"));
}

// Updates can be withdrawn: the check that came last decides what an
// installation installs, however long ago an earlier one found something.
TEST_F(SelfHealTest, OnlyWhatTheLatestCheckFoundInstalls) {
  auto u = updater(key.public_base64());
  std::vector<up::UpdateFacility::Task> queued;
  // Checks are queued so the test chooses when, and in which order, they finish. Installs run
  // inline.
  up::UpdateFacility updates({u, [&](up::UpdateFacility::Task t) { queued.push_back(std::move(t)); },
                              [](up::UpdateFacility::Task t) { t(); }, [](nlohmann::json) {},
                              [] { return std::string("cannot restart in a test"); }});
  // Moves the tasks out and clears queued, so tasks can enqueue again while the moved copy is
  // running.
  auto run_queued = [&] {
    auto tasks = std::move(queued);
    queued.clear();
    for (auto& task : tasks) task();
  };
  std::vector<odl::bridge::CommandResult> answers;
  auto check = [&] { updates.check([&](odl::bridge::CommandResult r) { answers.push_back(std::move(r)); }); };
  auto install = [&] {
    std::optional<odl::bridge::CommandResult> answer;
    updates.download_and_install("popover", [&](odl::bridge::CommandResult r) { answer = std::move(r); });
    run_queued();
    return answer.value_or(odl::bridge::fail("no answer"));
  };
  const auto refused = odl::bridge::fail("no update to install: the latest check found none");
  const std::string fixed = key.sign_release(artifact, "2.0.0", "velmora-time");

  struct Case {
    const char* name;
    std::function<void()> withdraw;
  } cases[] = {
      {"a manifest that offers nothing newer", [&] { publish("1.0.0", key.sign_release(artifact, "1.0.0", "velmora-time")); }},
      {"a manifest that is gone", [&] { http.bodies.erase(kEndpoint); }},
  };
  // A check finds 2.0.0, then the offer is withdrawn and checked again. The later check's empty
  // result must block the install.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    publish("2.0.0", fixed);
    check();
    run_queued();
    ASSERT_EQ(std::get<nlohmann::json>(answers.back())["version"], "2.0.0");
    c.withdraw();
    check();
    run_queued();
    EXPECT_EQ(install(), refused);
    EXPECT_EQ(read_text(installed), "old build");
  }

  // Two checks under way: the one started first answers last with the
  // update, but the later one found none, and that one decides.
  answers.clear();
  publish("2.0.0", fixed);
  // Two checks are queued. The later one runs first against a 1.0.0 manifest, then the earlier one
  // against 2.0.0.
  check();
  check();
  ASSERT_EQ(queued.size(), 2u);
  publish("1.0.0", key.sign_release(artifact, "1.0.0", "velmora-time"));
  queued[1]();
  publish("2.0.0", fixed);
  queued[0]();
  queued.clear();
  ASSERT_EQ(answers.size(), 2u);
  // The later check answers first with ok, meaning nothing to install. It still decides even
  // though the earlier check then reports 2.0.0.
  EXPECT_EQ(answers[0], odl::bridge::ok());
  EXPECT_EQ(std::get<nlohmann::json>(answers[1])["version"], "2.0.0");
  EXPECT_EQ(install(), refused);
  EXPECT_EQ(read_text(installed), "old build");

  // Found again by the latest check: it installs.
  check();
  run_queued();
  EXPECT_EQ(install(), odl::bridge::ok());
  EXPECT_EQ(read_text(installed), "fixed build");
}

}  // namespace

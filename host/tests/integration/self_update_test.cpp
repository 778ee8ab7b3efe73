// The start-up watchdog end to end: a build whose web client never reports
// ready, installed in a folder of the test's own, checks the reference
// Service's downloads folder for an update after fifteen seconds and, when a
// newer build signed with its key is published, installs it and restarts into
// it. The builds trust a key pair made in the build tree when it was
// configured; a stranger's pair is made here. Every wait has a deadline.

#include "host_fixtures.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace velmora_test {
namespace {

const std::string kUpdateOrigin = "http://127.0.0.1:" + std::to_string(VELMORA_UPDATE_SERVICE_PORT);
const std::string kBrokenVersion = VELMORA_TEST_VERSION;
const std::string kGoodVersion = VELMORA_UPDATE_GOOD_VERSION;
constexpr const char* kTarget = "linux-x86_64";

const std::string kWatchdogLine =
    "[self-heal] frontend did not signal ready within 15s; attempting to recover a broken bundle via an update";
const std::string kNoUpdateLine =
    "[self-heal] no update available — cannot auto-recover a broken frontend (a fixed build must be published)";
const std::string kFailurePrefix = "[self-heal] update check/install failed: ";

// The watchdog waits fifteen seconds after the setup step, which itself comes
// after GTK and WebKit start on a shared, loaded machine.
constexpr auto kWatchdogTimeout = 60s;

struct KeyPair {
  fs::path secret_file;
};

KeyPair make_key_pair(const fs::path& dir, const std::string& name) {
  KeyPair pair{dir / (name + ".key")};
  run_command({"minisign", "-G", "-W", "-p", (dir / (name + ".pub")).string(), "-s", pair.secret_file.string()});
  return pair;
}

constexpr auto kPlainFile = fs::perms::owner_read | fs::perms::owner_write;

void write_file(const fs::path& file, const std::string& bytes, fs::perms perms = kPlainFile) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  fs::permissions(file, perms);
}

std::string last_line_with(const std::string& text, const std::string& needle) {
  std::istringstream lines(text);
  std::string line;
  std::string last;
  while (std::getline(lines, line)) {
    if (line.find(needle) != std::string::npos) last = line;
  }
  return last;
}

std::size_t count_of(const std::string& text, const std::string& needle) {
  std::size_t count = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++count;
  return count;
}

// The reference Service, for its downloads folder.
class UpdateService {
 public:
  UpdateService(const fs::path& dir, const fs::path& downloads)
      : process_({VELMORA_SERVICE_EXE, "--listen", "127.0.0.1:" + std::to_string(VELMORA_UPDATE_SERVICE_PORT), "--db",
                  (dir / "service.db").string(), "--downloads", downloads.string(), "--quiet"},
                 {}, dir / "service.log") {
    // The manifest this test wrote, not one from another Service on the port.
    const std::string manifest = read_text(downloads / "updater.json");
    ready_ = wait_until(20s, [&] {
      httplib::Client client(kUpdateOrigin);
      auto reply = client.Get("/downloads/updater.json");
      return reply && reply->status == 200 && reply->body == manifest;
    });
  }
  bool ready() const { return ready_; }
  std::string log() const { return process_.log(); }

 private:
  Process process_;
  bool ready_ = false;
};

class SelfUpdateTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    fs::create_directories(install_dir());
    fs::create_directories(downloads());
    broken = read_text(VELMORA_UPDATE_BROKEN_EXE);
    good = read_text(VELMORA_UPDATE_GOOD_EXE);
    ASSERT_FALSE(broken.empty() || good.empty()) << "the test builds are missing";
    write_file(installed(), broken, fs::perms::owner_all);
  }

  fs::path install_dir() const { return home.path() / "install"; }
  fs::path installed() const { return install_dir() / "velmora-time"; }
  fs::path downloads() const { return home.path() / "downloads"; }

  // Publishes `program` as `version`, signed by `signer`, the way
  // scripts/update-package.sh does; `tamper` changes one byte of the artifact
  // after it was signed, and `signed_version` signs it as another version
  // than the manifest offers.
  void publish(const std::string& program, const std::string& version, const KeyPair& signer, bool tamper = false,
               std::optional<std::string> signed_version = std::nullopt) {
    const std::string name = "velmora-time-" + version + "-" + kTarget;
    const fs::path artifact = downloads() / name;
    const fs::path signature = downloads() / (name + ".minisig");
    write_file(artifact, program);
    const std::string comment =
        "velmora-time version:" + signed_version.value_or(version) + " target:" + kTarget + " file:" + name;
    run_command({"minisign", "-S", "-s", signer.secret_file.string(), "-m", artifact.string(), "-x",
                 signature.string(), "-t", comment});
    ASSERT_TRUE(fs::exists(signature)) << "minisign did not sign " << artifact;
    if (tamper) {
      std::string bytes = program;
      bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x01);
      write_file(artifact, bytes);
    }
    json manifest = {{"version", version},
                     {"notes", "published by the self-update test"},
                     {"pub_date", "2026-12-01T00:00:00Z"},
                     {"platforms",
                      {{kTarget, {{"url", kUpdateOrigin + "/downloads/" + name}, {"signature", read_text(signature)}}}}}};
    write_file(downloads() / "updater.json", manifest.dump(2));
  }

  void start_service() {
    service = std::make_unique<UpdateService>(home.path(), downloads());
    ASSERT_TRUE(service->ready()) << "the Service did not serve the manifest on port " << VELMORA_UPDATE_SERVICE_PORT
                                  << "; log:\n"
                                  << service->log();
  }

  // Waits for a line holding `text` while the program runs.
  bool wait_for_line(Process& host, const std::string& text, std::chrono::milliseconds timeout) {
    return wait_until(timeout, [&] { return host.log().find(text) != std::string::npos || !host.running(); }) &&
           host.log().find(text) != std::string::npos;
  }

  // What the program left in its folder besides itself.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(install_dir())) {
      if (entry.path() != installed()) names.push_back(entry.path().filename().string());
    }
    return names;
  }

  const KeyPair release_key{VELMORA_UPDATE_SECRET_KEY};
  std::string broken;
  std::string good;
  std::unique_ptr<UpdateService> service;
};

TEST_F(SelfUpdateTest, ABrokenBuildInstallsTheSignedNewerBuildAndRestartsIntoIt) {
  publish(good, kGoodVersion, release_key);
  ASSERT_NO_FATAL_FAILURE(start_service());
  auto host = launch(installed().string(), "broken");

  ASSERT_TRUE(wait_for_line(*host, kWatchdogLine, kWatchdogTimeout)) << host->log();
  ASSERT_TRUE(wait_for_line(*host, "[self-heal] installing update " + kGoodVersion, kStartTimeout)) << host->log();

  // exec keeps the process id: the fixed build's windows belong to the same
  // process, and its client names the version that runs.
  const std::string expected_title = "Running " + kGoodVersion;
  std::string title;
  EXPECT_TRUE(wait_until(kStartTimeout, [&] {
    auto window = x.find_window(host->pid(), "main");
    title = window ? x.title(*window) : "";
    return title == expected_title;
  })) << "main window title: \"" << title << "\"; log:\n"
      << host->log();
  EXPECT_TRUE(host->running()) << host->log();
  EXPECT_NE(host->log().find("[self-heal] web client reported ready"), std::string::npos) << host->log();
  EXPECT_EQ(count_of(host->log(), kWatchdogLine), 1u) << host->log();

  EXPECT_TRUE(read_text(installed()) == good) << "the installed program is not the published build";
  EXPECT_TRUE((fs::status(installed()).permissions() & fs::perms::owner_exec) != fs::perms::none);
  // The previous program is kept until the new one has started, which removes it.
  EXPECT_TRUE(wait_until(kStepTimeout, [&] { return leftovers().empty(); }))
      << "left in the install folder: " << testing::PrintToString(leftovers());
}

TEST_F(SelfUpdateTest, WithNoNewerBuildPublishedTheProgramSaysSoAndKeepsRunning) {
  publish(broken, kBrokenVersion, release_key);
  ASSERT_NO_FATAL_FAILURE(start_service());
  auto host = launch(installed().string(), "broken");

  ASSERT_TRUE(wait_for_line(*host, kWatchdogLine, kWatchdogTimeout)) << host->log();
  ASSERT_TRUE(wait_for_line(*host, kNoUpdateLine, kStepTimeout)) << host->log();

  EXPECT_TRUE(host->running()) << host->log();
  EXPECT_TRUE(x.find_window(host->pid(), "main").has_value()) << "the program's window is gone";
  EXPECT_EQ(host->log().find("[self-heal] installing update"), std::string::npos) << host->log();
  EXPECT_TRUE(read_text(installed()) == broken) << "the installed program changed";
  EXPECT_TRUE(leftovers().empty()) << testing::PrintToString(leftovers());
}

// A published build that does not verify, or was signed as another version
// than the manifest offers, is refused and nothing is replaced.
struct Refusal {
  const char* name;
  bool other_signer;
  bool tamper;
  bool signed_as_broken_version;
  const char* reason;
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class SelfUpdateRefusalTest : public SelfUpdateTest, public testing::WithParamInterface<Refusal> {};

TEST_P(SelfUpdateRefusalTest, ABuildThatDoesNotVerifyIsRefusedAndTheInstalledProgramStays) {
  const Refusal& refusal = GetParam();
  const KeyPair signer = refusal.other_signer ? make_key_pair(home.path(), "stranger") : release_key;
  publish(good, kGoodVersion, signer, refusal.tamper,
          refusal.signed_as_broken_version ? std::optional<std::string>(kBrokenVersion) : std::nullopt);
  ASSERT_NO_FATAL_FAILURE(start_service());
  auto host = launch(installed().string(), "broken");

  ASSERT_TRUE(wait_for_line(*host, kWatchdogLine, kWatchdogTimeout)) << host->log();
  ASSERT_TRUE(wait_for_line(*host, kFailurePrefix, kStartTimeout)) << host->log();

  EXPECT_NE(last_line_with(host->log(), kFailurePrefix).find(refusal.reason), std::string::npos)
      << host->log();
  EXPECT_TRUE(read_text(installed()) == broken) << "the installed program changed";
  EXPECT_TRUE(leftovers().empty()) << testing::PrintToString(leftovers());
  // A failed attempt is neither retried nor fatal.
  EXPECT_TRUE(host->running()) << host->log();
  EXPECT_EQ(count_of(host->log(), kWatchdogLine), 1u) << host->log();
}

INSTANTIATE_TEST_SUITE_P(Signatures, SelfUpdateRefusalTest,
                         testing::Values(Refusal{"SignedByAnotherKey", true, false, false,
                                                 "the update's signature does not verify"},
                                         Refusal{"ChangedAfterSigning", false, true, false,
                                                 "the update's signature does not verify"},
                                         Refusal{"SignedAsAnOlderVersion", false, false, true,
                                                 "the update was signed as version"}),
                         [](const testing::TestParamInfo<Refusal>& refusal) { return std::string(refusal.param.name); });

}  // namespace
}  // namespace velmora_test

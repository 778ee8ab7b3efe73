/*
 * Exercises the updater against a fake HTTP client and a temporary directory. The fixture writes
 * an old program, signs a new artifact with a freshly generated minisign key and publishes a
 * manifest that points at it. Most tests run check() to get an Update and then pass it to
 * download_and_install(). They assert on the result, the progress reports and the .new and .old
 * files beside the program. Refusal cases spoil the manifest, signature, download or key, and
 * require the program to stay as it was. Other tests call the trusted-comment parser and
 * replace_program directly.
 */
#include "lib/updater/install.hpp"
#include "lib/updater/updater.hpp"
#include "updater_keys.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <vector>

namespace up = orvane_desktop_lib::updater;
namespace fs = std::filesystem;
using velmora_test::read_text;
using velmora_test::SigningKey;
using velmora_test::TempDir;
using velmora_test::write_text;

namespace {

// Serves fixed bodies by URL, in two chunks, with the announced length.
class FakeHttp final : public up::HttpClient {
 public:
  // Maps a URL to its body. An absent URL makes get return the error "HTTP 404", so tests erase an
  // entry to simulate a failed fetch.
  std::map<std::string, std::string> bodies;
  // Every URL asked for, in order. The signed-release test reads the last entry to show that a
  // refused check fetched no artifact.
  std::vector<std::string> requested;

  // Reports the full size, then the body in two progress chunks, then finished. For the 19-byte
  // new program the chunks are 9 and 10.
  up::FetchResult get(const std::string& url, const up::ReportDownload& report) override {
    requested.push_back(url);
    auto it = bodies.find(url);
    if (it == bodies.end()) return std::string("HTTP 404");
    report(up::DownloadStarted{it->second.size()});
    report(up::DownloadProgress{it->second.size() / 2});
    // Uses size minus half rather than half again so the two chunks always add up to the size,
    // even when it is odd.
    report(up::DownloadProgress{it->second.size() - it->second.size() / 2});
    report(up::DownloadFinished{});
    return up::Body{it->second};
  }
};

// A loopback plain-http URL, which the download URL policy admits. The same scheme on another host
// is refused.
constexpr const char* kEndpoint = "http://127.0.0.1:8787/downloads/updater.json";
constexpr const char* kArtifactUrl = "http://127.0.0.1:8787/downloads/velmora-time-1.5.0";

class UpdaterTest : public ::testing::Test {
 protected:
  TempDir dir;
  // Runs the minisign program to make a key pair inside dir. It is declared after dir so that the
  // directory exists first.
  SigningKey key{dir.path()};
  fs::path installed = dir.path() / "velmora-time";
  // The file that gets signed. It holds new_program, the same bytes the fake serves at
  // kArtifactUrl, so the signature matches the download.
  fs::path artifact = dir.path() / "velmora-time-1.5.0";
  const std::string old_program = "#!/bin/sh\necho old\n";
  const std::string new_program = "#!/bin/sh\necho new\n";
  FakeHttp http;

  // Loop-driven tests call this again to restore the program, manifest and artifact body, since
  // each case may erase or change them.
  void SetUp() override {
    write_text(installed, old_program);
    ::chmod(installed.c_str(), 0755);
    write_text(artifact, new_program);
    publish("1.5.0", signed_release("1.5.0"));
    http.bodies[kArtifactUrl] = new_program;
  }

  // The trusted comment names version, target and published file name. Varying any one gives a
  // signature that verifies but describes another release.
  std::string signed_release(const std::string& version, const std::string& target = "linux-x86_64",
                             const std::string& published_as = "velmora-time-1.5.0") {
    return key.sign_release(artifact, version, published_as, target);
  }

  // Replaces the served manifest with a single linux-x86_64 entry. url can be pointed elsewhere to
  // exercise the URL policy.
  void publish(const std::string& version, const std::string& signature, const std::string& url = kArtifactUrl) {
    nlohmann::json manifest = {{"version", version},
                               {"platforms", {{"linux-x86_64", {{"url", url}, {"signature", signature}}}}}};
    http.bodies[kEndpoint] = manifest.dump();
  }

  // current is the installed version compared with the manifest's. An empty or malformed
  // public_key drives the key-failure cases.
  up::Updater updater(std::string public_key, std::string current = "1.4.2") {
    return up::Updater({kEndpoint, std::move(public_key), std::move(current), installed.string()}, http);
  }

  // What a manifest entry offers, taken as it stands, without a check.
  up::Update offered(const std::string& version, const std::string& signature, const std::string& target = "linux-x86_64") {
    // Current version is fixed at 1.4.2, the URL is always the fixture's artifact, and the last
    // two fields are left empty.
    return up::Update{version, "1.4.2", target, kArtifactUrl, signature, std::nullopt, std::nullopt};
  }

  // On an error or no offer this records a failure without aborting. It returns a default Update
  // so the test's later assertions still run.
  up::Update found(const up::Updater& u) {
    auto result = u.check();
    if (auto* error = std::get_if<std::string>(&result)) ADD_FAILURE() << *error;
    auto update = std::get<std::optional<up::Update>>(result);
    if (!update) ADD_FAILURE() << "no update offered";
    return update.value_or(up::Update{});
  }

  // Content is the old program and no .new staging file remains. Callers check .old themselves.
  void expect_untouched() {
    EXPECT_EQ(read_text(installed), old_program);
    EXPECT_FALSE(fs::exists(installed.string() + ".new"));
  }
};

// After installing, the program holds the new build with 0755 kept, the old build sits at .old,
// and .new is gone. remove_previous_program then deletes .old.
TEST_F(UpdaterTest, InstallsAVerifiedNewerBuildAndKeepsTheOldOneBeside) {
  auto u = updater(key.public_base64());
  auto update = found(u);
  EXPECT_EQ(update.version, "1.5.0");
  EXPECT_EQ(update.current_version, "1.4.2");
  EXPECT_EQ(update.target, "linux-x86_64");

  std::vector<std::string> reports;
  auto failure = u.download_and_install(update, [&](const up::DownloadReport& r) {
    // content_length is optional. It is dereferenced because this fake always announces a length.
    if (auto* s = std::get_if<up::DownloadStarted>(&r)) reports.push_back("Started " + std::to_string(*s->content_length));
    if (auto* p = std::get_if<up::DownloadProgress>(&r)) reports.push_back("Progress " + std::to_string(p->chunk_length));
    if (std::holds_alternative<up::DownloadFinished>(r)) reports.push_back("Finished");
  });
  // The streamed *failure is evaluated only when the assertion fails, that is, only when failure
  // holds a message.
  ASSERT_EQ(failure, std::nullopt) << *failure;
  // new_program is 10 + 9 = 19 bytes. The fake splits it as 19 / 2 = 9, then 19 - 9 = 10.
  EXPECT_EQ(reports, (std::vector<std::string>{"Started 19", "Progress 9", "Progress 10", "Finished"}));
  EXPECT_EQ(read_text(installed), new_program);
  EXPECT_EQ(read_text(installed.string() + ".old"), old_program);
  struct stat st {};
  ASSERT_EQ(::stat(installed.c_str(), &st), 0);
  // Masks off the file-type bits so that only the permission bits are compared.
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_FALSE(fs::exists(installed.string() + ".new"));

  up::remove_previous_program(installed.string());
  EXPECT_FALSE(fs::exists(installed.string() + ".old"));
}

// 1.5.0 equals the offer, 1.6.0 exceeds it, and 2.0.0-rc.1 has a higher major, so none is offered
// anything. 1.5.0-beta.1 ranks below 1.5.0 and is offered it.
TEST_F(UpdaterTest, OffersOnlyStrictlyNewerVersionsForThisTarget) {
  for (const char* current : {"1.5.0", "1.6.0", "2.0.0-rc.1"}) {
    auto result = updater(key.public_base64(), current).check();
    ASSERT_TRUE(std::holds_alternative<std::optional<up::Update>>(result)) << current;
    EXPECT_EQ(std::get<std::optional<up::Update>>(result), std::nullopt) << current;
  }
  EXPECT_EQ(found(updater(key.public_base64(), "1.5.0-beta.1")).version, "1.5.0");
  // The fifth field names the build's target. The manifest offers only linux-x86_64, so the check
  // yields no update rather than an error.
  up::Updater other_platform({kEndpoint, key.public_base64(), "1.4.2", installed.string(), "macos-universal"}, http);
  EXPECT_EQ(std::get<std::optional<up::Update>>(other_platform.check()), std::nullopt);
}

// Each case arranges one fault and expects check to return an error. The error only has to begin
// with the given text, so details may follow.
TEST_F(UpdaterTest, CheckFailuresNameTheirCause) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string public_key;
    const char* expected_start;
  } cases[] = {
      {"no key", [] {}, "", "this build has no update verification key"},
      {"broken key", [] {}, "not a key", "the update verification key is unusable"},
      {"manifest missing", [&] { http.bodies.erase(kEndpoint); }, key.public_base64(), "could not fetch the update manifest: HTTP 404"},
      {"manifest garbage", [&] { http.bodies[kEndpoint] = "<html>"; }, key.public_base64(), "the update manifest is not valid JSON"},
      {"plain http elsewhere", [&] { publish("1.5.0", signed_release("1.5.0"), "http://downloads.example/x"); },
       key.public_base64(), "updates are downloaded only over https"},
      {"signature garbage", [&] { publish("1.5.0", "garbage"); }, key.public_base64(), "the update's signature is unusable"},
  };
  for (auto& c : cases) {
    // Restores the manifest and artifact that an earlier case erased or overwrote.
    SetUp();
    c.arrange();
    auto result = updater(c.public_key).check();
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.name;
    EXPECT_TRUE(std::get<std::string>(result).starts_with(c.expected_start)) << c.name << ": " << std::get<std::string>(result);
  }
}

// Each spoil is applied after a successful check, to the Update or the served body. A second
// Updater holding installed_key then installs. Every case must fail with a message and leave the
// program, .new and .old as they were.
TEST_F(UpdaterTest, AnythingThatDoesNotVerifyLeavesTheProgramUntouched) {
  // Named "other" so its key files sit beside the fixture's key without overwriting them.
  SigningKey other{dir.path(), "other"};
  struct Case {
    const char* name;
    std::string installed_key;
    std::function<void(up::Update&)> spoil;
  } cases[] = {
      {"tampered artifact", key.public_base64(), [&](up::Update&) { http.bodies[kArtifactUrl] = new_program + " "; }},
      {"signed by another key", other.public_base64(), [](up::Update&) {}},
      {"edited trusted comment", key.public_base64(),
       [](up::Update& u) { u.signature.replace(u.signature.find("version:1.5.0"), 13, "version:1.9.0"); }},
      {"download fails", key.public_base64(), [&](up::Update&) { http.bodies.erase(kArtifactUrl); }},
      {"key removed since the check", "", [](up::Update&) {}},
  };
  // In the trusted-comment case, 13 is the length of "version:1.5.0", replaced by a text of the
  // same length.
  for (auto& c : cases) {
    SetUp();
    auto u = updater(key.public_base64());
    auto update = found(u);
    c.spoil(update);
    // Uses a separate Updater so the install key can differ from the check key, as in "key removed
    // since the check".
    auto failure = updater(c.installed_key).download_and_install(update, [](const up::DownloadReport&) {});
    ASSERT_NE(failure, std::nullopt) << c.name;
    EXPECT_FALSE(failure->empty()) << c.name;
    expect_untouched();
    EXPECT_FALSE(fs::exists(installed.string() + ".old")) << c.name;
  }
}

// The manifest is not signed; only the signature's trusted comment ties an
// artifact to a version. A validly signed old build offered under a newer
// number, a build for another platform or under another name is refused at
// the check and again at installation, and the program stays as it was.
TEST_F(UpdaterTest, ASignedReleaseIsInstalledOnlyAsWhatItWasSignedFor) {
  // manifest_version is what the manifest offers. signature verifies but names other facts, and
  // refusal is the exact message expected from both check and install.
  struct Case {
    const char* name;
    std::string manifest_version;
    std::string signature;
    const char* refusal;
  } cases[] = {
      {"an old build offered as newer", "9.9.9", signed_release("0.1.0"),
       "the update was signed as version 0.1.0, not the offered 9.9.9"},
      {"a build for another platform", "1.5.0", signed_release("1.5.0", "macos-universal"),
       "the update was signed for macos-universal, not for this platform (linux-x86_64)"},
      {"a build published under another name", "1.5.0", signed_release("1.5.0", "linux-x86_64", "velmora-time-0.1.0"),
       "the update was signed as the file velmora-time-0.1.0, not the offered velmora-time-1.5.0"},
      {"a signature that names no version", "1.5.0", key.sign(artifact, false, "timestamp:1700000000 file:velmora-time-1.5.0"),
       "the update's signature does not name the version it was made for"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the manifest changes between cases, so no SetUp is needed.
    publish(c.manifest_version, c.signature);
    auto checked = updater(key.public_base64()).check();
    ASSERT_TRUE(std::holds_alternative<std::string>(checked));
    EXPECT_EQ(std::get<std::string>(checked), c.refusal);

    // offered skips check and hands the unverified entry straight to install. Installation must
    // therefore refuse on its own, with the same message.
    auto failure = updater(key.public_base64()).download_and_install(offered(c.manifest_version, c.signature), [](const up::DownloadReport&) {});
    EXPECT_EQ(failure, std::optional<std::string>(c.refusal));
    expect_untouched();
    EXPECT_FALSE(fs::exists(installed.string() + ".old"));
  }

  // An edited comment is caught before the download, by the global signature.
  std::string edited = signed_release("0.1.0");
  // The edited comment no longer matches the global signature over it, so check fails at
  // verification.
  edited.replace(edited.find("version:0.1.0"), 13, "version:9.9.9");
  publish("9.9.9", edited);
  auto checked = updater(key.public_base64()).check();
  ASSERT_TRUE(std::holds_alternative<std::string>(checked));
  EXPECT_EQ(std::get<std::string>(checked),
            "the update's signature does not verify: the trusted comment's signature does not verify");
  // The check's own manifest fetch is the last request, so the refused offer led to no artifact
  // download.
  EXPECT_EQ(http.requested.back(), kEndpoint) << "nothing is downloaded for a refused offer";
}

// Signature and Update agree on macos-universal, but the Update's target is compared with this
// build's linux-x86_64 target.
TEST_F(UpdaterTest, AnUpdateNamingAnotherTargetIsNotInstalled) {
  // Signed for the other platform and claiming it: still not this build's.
  auto update = offered("1.5.0", signed_release("1.5.0", "macos-universal"), "macos-universal");
  EXPECT_EQ(updater(key.public_base64()).download_and_install(update, [](const up::DownloadReport&) {}),
            std::optional<std::string>("the update is for macos-universal, not for this platform (linux-x86_64)"));
  expect_untouched();
}

// Round-trips the publisher's comment format. check_release_facts then accepts a URL whose path
// ends in the signed file name, even with a query string after it.
TEST(ReleaseComment, ReadsTheFactsOfTheCommentThePublishingScriptWrites) {
  auto parsed = up::parse_release_comment(
      up::format_release_comment("1.5.0", "linux-x86_64", "velmora-time-1.5.0-linux-x86_64"));
  ASSERT_TRUE(std::holds_alternative<up::ReleaseFacts>(parsed)) << std::get<std::string>(parsed);
  const auto& facts = std::get<up::ReleaseFacts>(parsed);
  EXPECT_EQ(facts.version, "1.5.0");
  EXPECT_EQ(facts.target, "linux-x86_64");
  EXPECT_EQ(facts.file, "velmora-time-1.5.0-linux-x86_64");
  EXPECT_EQ(up::check_release_facts(facts, "1.5.0", "linux-x86_64",
                                    "https://x.example/downloads/velmora-time-1.5.0-linux-x86_64?cache=1"),
            std::nullopt);

  // Words around the facts (tab-separated like minisign's own) are left alone.
  auto with_others = up::parse_release_comment("timestamp:1700000000\tversion:2.0.0\thashed");
  // Unknown words such as timestamp and hashed are ignored, and an absent target reads as nullopt.
  ASSERT_TRUE(std::holds_alternative<up::ReleaseFacts>(with_others));
  EXPECT_EQ(std::get<up::ReleaseFacts>(with_others).version, "2.0.0");
  EXPECT_EQ(std::get<up::ReleaseFacts>(with_others).target, std::nullopt);

  // Each comment is refused: one with no version: field, one naming the version twice, and one
  // with an empty version.
  struct Case {
    const char* comment;
    const char* error;
  } refused[] = {
      {"velmora-time 1.5.0 linux-x86_64", "the update's signature does not name the version it was made for"},
      {"version:1.5.0 version:9.9.9", "the update's signed comment names its version twice"},
      {"version: target:linux-x86_64", "the update's signed comment has an empty version"},
  };
  for (const auto& c : refused) {
    auto result = up::parse_release_comment(c.comment);
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.comment;
    EXPECT_EQ(std::get<std::string>(result), c.error);
  }
}

// replace_program returns nullopt on success and a message on failure.
TEST(ReplaceProgram, AFailedWriteLeavesTheProgramAsItWas) {
  TempDir dir;
  auto program = dir.path() / "velmora-time";
  write_text(program, "old");
  // Something in the way of the new file (a directory cannot be opened for writing).
  fs::create_directory(program.string() + ".new");
  ASSERT_NE(up::replace_program(program.string(), "new"), std::nullopt);
  EXPECT_EQ(read_text(program), "old");
  EXPECT_FALSE(fs::exists(program.string() + ".old"));
  // A program that does not exist also yields an error.
  EXPECT_NE(up::replace_program((dir.path() / "missing").string(), "new"), std::nullopt);
  // value_or("") turns an unexpected success into a visible mismatch instead of an exception.
  EXPECT_EQ(up::replace_program(program.string(), "").value_or(""), "the update is empty");
}

}  // namespace

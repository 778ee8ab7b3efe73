// Sealed secrets and the key file they depend on.
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <barrier>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "security/secret_box.h"

namespace velmora::security {
namespace {

namespace fs = std::filesystem;

// Gives each test its own empty directory under the system temp directory, named from the process
// id and the test name so concurrent test processes and different tests never share one; SetUp
// first removes whatever a crashed earlier run left there.
class KeyFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("velmora-key-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
  // file-type bits, so a regular file created private compares equal to 0600u; a failed stat is
  // reported and yields 0 from the zeroed struct.
  static mode_t modeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st.st_mode & 07777;
  }
  // The stream is a temporary, so it is flushed and closed at the end of its statement before
  // chmod sets the exact mode, which the umask then cannot narrow.
  void writeFile(const fs::path& p, const std::string& bytes, mode_t mode) {
    std::ofstream(p, std::ios::binary) << bytes;
    ASSERT_EQ(::chmod(p.c_str(), mode), 0);
  }

  fs::path dir_;
};

// Returns the message of a SecretError thrown by f, or an empty string when f returns normally, so
// empty means accepted; any other exception type escapes and fails the test.
std::string messageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const SecretError& e) {
    return e.what();
  }
  return "";
}

// Covers empty, ordinary, binary and 100000-byte plaintexts; rfind with position 0 can only match
// at the start, so the check demands the "v1:" prefix.
TEST(SecretBox, SealsWithAFreshNonceAndOpensBack) {
  const auto box = SecretBox::generate();
  // The length argument keeps the embedded NUL that constructing from a C string would cut off.
  const std::string binary("tok\0en\xff\n", 8);
  for (const std::string& plain : {std::string(), std::string("xero-refresh-token"), binary, std::string(100000, 'x')}) {
    const std::string sealed = box.seal(plain);
    EXPECT_EQ(sealed.rfind("v1:", 0), 0u);
    EXPECT_EQ(box.open(sealed), plain);
  }
  EXPECT_NE(box.seal("same"), box.seal("same")) << "a nonce was reused";
}

TEST(SecretBox, RefusesAlteredShortenedOrForeignTextWithoutShowingIt) {
  const auto box = SecretBox::generate();
  const std::string secret = "harvest-personal-access-token";
  const std::string sealed = box.seal(secret);
  const std::string body = sealed.substr(3);
  std::string flipped = sealed;
  // Index 10 lies past the three-character "v1:" prefix, and swapping 'A' and 'B' always changes
  // the character while keeping it valid base64, so only the authentication check can reject it.
  flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
  std::string lastByte = sealed;
  // Six characters from the end stays clear of the at most two '=' padding characters a base64
  // text can end with.
  lastByte[lastByte.size() - 6] = lastByte[lastByte.size() - 6] == 'A' ? 'B' : 'A';
  const auto foreign = SecretBox::generate().seal(secret);
  const struct {
    const char* what;
    std::string text;
    const char* expected;
  } cases[] = {
      {"one character changed", flipped, "does not open"},
      {"ciphertext end changed", lastByte, "does not open"},
      {"sealed with another key", foreign, "does not open"},
      {"ciphertext cut short", sealed.substr(0, sealed.size() - 8), "does not open"},
      {"shorter than nonce and tag", "v1:" + body.substr(0, 40), "cut short"},
      {"no version", body, "unknown format"},
      {"a future version", "v2:" + body, "unknown format"},
      {"not base64", "v1:" + body.substr(0, 20) + "*" + body.substr(21), "not valid base64"},
      {"empty", "", "unknown format"},
  };
  // The "shorter than nonce and tag" case keeps 40 base64 characters, which decode to 30 bytes;
  // every case must throw a message carrying its expected phrase but neither the plaintext nor the
  // start of the sealed body.
  for (const auto& c : cases) {
    const std::string message = messageOf([&] { box.open(c.text); });
    EXPECT_NE(message.find(c.expected), std::string::npos) << c.what << ": " << message;
    EXPECT_EQ(message.find(secret), std::string::npos) << c.what;
    EXPECT_EQ(message.find(body.substr(0, 12)), std::string::npos) << c.what << " echoes the sealed text";
  }
}

TEST_F(KeyFileTest, FirstStartMakesAPrivateKeyThatLaterStartsReuse) {
  const auto path = dir_ / "nested" / "service.key";
  bool created = false;
  const auto first = SecretBox::loadOrCreate(path, &created);
  EXPECT_TRUE(created);
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_EQ(fs::file_size(path), SecretBox::kKeyBytes);
  // The key file is made together with its missing "nested" directory, and a count of one entry
  // there shows nothing else, such as a temporary file, remains beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1)
      << "a temporary file was left behind";

  // A second start reports created as false and opens what the first sealed, so it read the same
  // key back.
  const auto second = SecretBox::loadOrCreate(path, &created);
  EXPECT_FALSE(created);
  EXPECT_EQ(second.open(first.seal("sealed before a restart")), "sealed before a restart");
}

// The expected messages imply kKeyBytes is 32: one byte short reports 31, one extra newline 33;
// 0600 and owner read-only 0400 pass, and any group or other bit is refused with the mode shown in
// octal.
TEST_F(KeyFileTest, RefusesKeysOthersCanReachOrOfTheWrongSize) {
  const std::string key(SecretBox::kKeyBytes, 'k');
  const struct {
    mode_t mode;
    std::string bytes;
    const char* expected;  // nullptr: accepted
  } cases[] = {
      {0600, key, nullptr},
      {0400, key, nullptr},
      {0644, key, "mode 0644"},
      {0640, key, "mode 0640"},
      {0604, key, "mode 0604"},
      {0620, key, "mode 0620"},
      {0600, key.substr(1), "holds 31 bytes"},
      {0600, key + "\n", "holds 33 bytes"},
      {0600, "", "holds 0 bytes"},
  };
  for (const auto& c : cases) {
    const auto path = dir_ / "service.key";
    // Removing first lets writeFile create the file afresh even when the previous case left it
    // read-only at 0400.
    fs::remove(path);
    writeFile(path, c.bytes, c.mode);
    const std::string message = messageOf([&] { SecretBox::loadOrCreate(path); });
    if (!c.expected) {
      EXPECT_EQ(message, "") << std::oct << c.mode;
      continue;
    }
    EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    EXPECT_NE(message.find(path.string()), std::string::npos) << "the message names the file: " << message;
    // A refused file must keep its original length, so loading it does not rewrite or truncate it.
    EXPECT_EQ(fs::file_size(path), c.bytes.size()) << "a refused key file was changed";
  }
  // A directory with a private mode is still refused, so the check looks at the file type as well
  // as the mode.
  const auto directory = dir_ / "a-directory.key";
  fs::create_directory(directory);
  ::chmod(directory.c_str(), 0700);
  EXPECT_NE(messageOf([&] { SecretBox::loadOrCreate(directory); }).find("not a regular file"), std::string::npos);
}

TEST_F(KeyFileTest, TheKeyAppearsUnderItsNameOnlyWhenComplete) {
  // Another process may open the name at any moment, so it must never name
  // a file still being written: the name appears whole, and nothing is
  // written through it afterwards.
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, dir_.c_str(), IN_CREATE | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE), 0);
  SecretBox::loadOrCreate(dir_ / "service.key");
  alignas(inotify_event) char buffer[64 * 1024];
  // IN_NONBLOCK makes read return at once with the events queued by the finished loadOrCreate
  // instead of waiting for more.
  const ssize_t size = ::read(watch, buffer, sizeof buffer);
  ::close(watch);
  ASSERT_GT(size, 0);
  bool appeared = false;
  // Each record is a fixed header followed by event.len bytes of NUL-padded name, so the offset
  // advances by both; copying the header out avoids reading it at an unaligned address, and the
  // name string stops at the first NUL.
  for (ssize_t offset = 0; offset < size;) {
    inotify_event event{};
    std::memcpy(&event, buffer + offset, sizeof event);
    const std::string name = event.len ? std::string(buffer + offset + sizeof event) : std::string();
    if (name == "service.key") {
      // A modify or close-after-write event on the final name means bytes went through it; the
      // name may only arrive by creation or by a rename into the directory.
      EXPECT_FALSE(event.mask & (IN_MODIFY | IN_CLOSE_WRITE)) << "written through its final name";
      appeared = appeared || (event.mask & (IN_CREATE | IN_MOVED_TO));
    }
    offset += static_cast<ssize_t>(sizeof event + event.len);
  }
  EXPECT_TRUE(appeared);
}

TEST_F(KeyFileTest, ProcessesStartingTogetherShareOneKey) {
  // Each round, several starts race for a key file that does not exist yet;
  // every one must end with the key that is in the file, not one it made
  // and someone else replaced.
  constexpr int kRounds = 30;
  constexpr int kStarters = 4;
  for (int round = 0; round < kRounds; ++round) {
    const auto path = dir_ / ("round-" + std::to_string(round) + ".key");
    // An empty optional marks a starter that threw; its message is then in errors at the same
    // index.
    std::vector<std::optional<SecretBox>> boxes(kStarters);
    std::vector<std::string> errors(kStarters);
    std::barrier ready(kStarters);
    std::vector<std::thread> starters;
    for (int i = 0; i < kStarters; ++i)
      starters.emplace_back([&, i] {
        ready.arrive_and_wait();
        try {
          boxes[i].emplace(SecretBox::loadOrCreate(path));
        } catch (const std::exception& e) {
          errors[i] = e.what();
        }
      });
    for (auto& t : starters) t.join();
    // Loaded after every starter has joined, this is the key the file finally holds, and each
    // starter's box must seal text that it opens.
    const auto fromFile = SecretBox::loadOrCreate(path);
    for (int i = 0; i < kStarters; ++i) {
      ASSERT_TRUE(boxes[i]) << "round " << round << ": " << errors[i];
      EXPECT_EQ(fromFile.open(boxes[i]->seal("shared")), "shared") << "round " << round << " starter " << i;
    }
  }
  // One key file per round and nothing else means no race left a temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), kRounds)
      << "temporary files were left behind";
}

}  // namespace
}  // namespace velmora::security

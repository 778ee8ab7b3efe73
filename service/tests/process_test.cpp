// The Service binary as operators start it: the sandboxes it brings up beside
// itself and the secret key file it makes or refuses. The binary under test is
// the Service's own main with the test-only "echo" sandbox kind.
#include <gtest/gtest.h>
#include <httplib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <thread>

#ifndef VELMORA_TEST_SERVICE_BINARY
#error "VELMORA_TEST_SERVICE_BINARY must name the Service built with the test sandboxes"
#endif

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr auto kStartDeadline = std::chrono::seconds(30);

class ServiceProcess {
 public:
  ServiceProcess(const fs::path& dir, std::vector<std::string> args) : log_(dir / "stderr.log") {
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 2);
      const int devNull = ::open("/dev/null", O_WRONLY);
      dup2(devNull, 1);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(VELMORA_TEST_SERVICE_BINARY));
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(VELMORA_TEST_SERVICE_BINARY, argv.data());
      _exit(127);
    }
  }
  ~ServiceProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  std::string log() const {
    std::ifstream in(log_);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

  // The first match of `pattern` in a whole line of standard error, once the
  // process wrote it; nullopt if it exits or the deadline passes first.
  std::optional<std::smatch> waitForLine(const std::string& pattern) {
    const std::regex re("^" + pattern + "$", std::regex::multiline);
    const auto deadline = Clock::now() + kStartDeadline;
    while (Clock::now() < deadline) {
      text_ = log();
      std::smatch m;
      if (std::regex_search(text_, m, re)) return m;
      if (exited()) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }

  // The exit status once the process ends on its own, nullopt past the deadline.
  std::optional<int> waitForExit() {
    const auto deadline = Clock::now() + kStartDeadline;
    while (Clock::now() < deadline) {
      if (exited()) return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }

  void terminate() { ::kill(pid_, SIGTERM); }

 private:
  bool exited() {
    if (pid_ <= 0) return true;
    if (waitpid(pid_, &status_, WNOHANG) != pid_) return false;
    pid_ = -1;
    return true;
  }

  fs::path log_;
  pid_t pid_ = -1;
  int status_ = 0;
  std::string text_;
};

class ServiceProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("velmora-process-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::vector<std::string> baseArgs() const {
    return {"--listen", "127.0.0.1:0", "--db", (dir_ / "service.db").string(), "--quiet"};
  }
  template <typename... More>
  std::vector<std::string> args(More... more) const {
    auto out = baseArgs();
    (out.push_back(more), ...);
    return out;
  }

  fs::path dir_;
};

json getJson(int port, const std::string& path) {
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(10);
  auto res = client.Get(path);
  if (!res) return json();
  return json::parse(res->body, nullptr, false);
}

TEST_F(ServiceProcessTest, NamedSandboxListensOnItsOwnPortAndAnswersItsControls) {
  ServiceProcess service(dir_, args("--sandbox", "echo=127.0.0.1:0"));
  const auto announced = service.waitForLine("sandbox echo listening on http://127\\.0\\.0\\.1:([0-9]+)");
  ASSERT_TRUE(announced) << service.log();
  const int sandboxPort = std::stoi((*announced)[1]);
  const auto listening = service.waitForLine("velmora-service: listening on http://127\\.0\\.0\\.1:([0-9]+) .*");
  ASSERT_TRUE(listening) << service.log();
  EXPECT_NE(std::stoi((*listening)[1]), sandboxPort);

  EXPECT_EQ(getJson(sandboxPort, "/_sandbox/health"), json({{"sandbox", "echo"}, {"status", "ok"}}));
  const auto echoed = getJson(sandboxPort, "/some/api");
  EXPECT_EQ(echoed["path"], "/some/api");
  EXPECT_EQ(echoed["demo"], false) << "demo accounts are only for --demo";
  EXPECT_EQ(echoed["base_url"], "http://127.0.0.1:" + std::to_string(sandboxPort));

  // The first start made the secret key beside the database, private to its owner.
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "service.key").c_str(), &st), 0) << service.log();
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(service.log().find("made a new secret key in " + (dir_ / "service.key").string()), std::string::npos);

  service.terminate();
  EXPECT_EQ(service.waitForExit(), 0) << service.log();
  httplib::Client after("127.0.0.1", sandboxPort);
  after.set_connection_timeout(2);
  EXPECT_FALSE(after.Get("/_sandbox/health")) << "the sandbox outlived the Service";
}

TEST_F(ServiceProcessTest, DemoStartsEverySandboxWithDemoAccounts) {
  ServiceProcess service(dir_, args("--demo"));
  const auto announced = service.waitForLine("sandbox echo listening on http://127\\.0\\.0\\.1:([0-9]+)");
  ASSERT_TRUE(announced) << service.log();
  EXPECT_EQ(getJson(std::stoi((*announced)[1]), "/accounts")["demo"], true);
}

TEST_F(ServiceProcessTest, RefusesToStartOnBadSandboxesOrAnExposedKey) {
  std::ofstream(dir_ / "loose.key", std::ios::binary) << std::string(32, 'k');
  ::chmod((dir_ / "loose.key").c_str(), 0644);
  const struct {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {"unknown kind", args("--sandbox", "nope=127.0.0.1:0"), 2, "no sandbox is called \"nope\" (known: echo)"},
      {"not loopback", args("--sandbox", "echo=0.0.0.0:0"), 2, "0.0.0.0 is not a loopback address"},
      {"key others can read", args("--secret-key-file", (dir_ / "loose.key").string(), "--sandbox", "echo=127.0.0.1:0"),
       1, "can be read or changed by other users (mode 0644)"},
      {"database server with no key file", args("--db", "postgresql://postgres@127.0.0.1:1/none"), 1,
       "--secret-key-file is required with a PostgreSQL database"},
  };
  for (const auto& c : cases) {
    ServiceProcess service(dir_, c.args);
    EXPECT_EQ(service.waitForExit(), c.status) << c.what << ": " << service.log();
    const std::string log = service.log();
    EXPECT_NE(log.find(c.message), std::string::npos) << c.what << ": " << log;
    EXPECT_EQ(log.find("listening on"), std::string::npos) << c.what << " listened anyway";
  }
}

}  // namespace

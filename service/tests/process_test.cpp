// The Service binary as operators start it: the sandboxes it brings up beside
// itself, the secret key file it makes or refuses, and several processes on
// one database. The binary under test is the Service's own main with the
// test-only "echo" sandbox kind and "test.hold" job kind.
#include <gtest/gtest.h>
#include <httplib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <thread>

#include "http/message.h"
#include "storage/store.h"
#include "util/crypto.h"
#include "test_database.h"

#ifndef VELMORA_TEST_SERVICE_BINARY
#error "VELMORA_TEST_SERVICE_BINARY must name the Service built with the test sandboxes"
#endif

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Bounds how long waitForLine and waitForExit poll the child before giving up, so a Service that
// never starts or never ends fails the test instead of blocking it.
constexpr auto kStartDeadline = std::chrono::seconds(30);

// Owns one child running the Service binary. Its standard error goes to a log file that the waits
// poll, and the destructor kills and reaps whatever still runs. pid_ becomes -1 once the child is
// reaped, which the destructor, killHard and exited check before signalling.
class ServiceProcess {
 public:
  // Forks at once and never waits here, so callers learn of readiness only through waitForLine on
  // the log; a failed fork leaves pid_ at -1, which the waits treat as already exited.
  ServiceProcess(const fs::path& dir, std::vector<std::string> args) : log_(dir / "stderr.log") {
    pid_ = fork();
    // In the child, standard error is pointed at the log file, truncated first so a reused folder
    // shows no lines from an earlier run, and standard output is discarded.
    if (pid_ == 0) {
      const int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      // Descriptor 2 is where the Service writes its announcements, warnings and refusals, so this
      // is the stream every test reads back.
      dup2(fd, 2);
      const int devNull = ::open("/dev/null", O_WRONLY);
      dup2(devNull, 1);
      // argv[0] is the binary path, then the test's arguments, then the null terminator execv
      // requires; the strings live in the child's copy of args, which lasts until execv replaces
      // the image.
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(VELMORA_TEST_SERVICE_BINARY));
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(VELMORA_TEST_SERVICE_BINARY, argv.data());
      // Reached only if execv failed; _exit skips the parent's copied atexit handlers and buffers,
      // and waitForExit then reports 127.
      _exit(127);
    }
  }
  // SIGKILL then a blocking waitpid, so the child is gone and reaped when the test body ends,
  // before TearDown removes its folder.
  ~ServiceProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // Rereads the whole file on each call, so it shows everything written so far; a missing file
  // gives an empty string.
  std::string log() const {
    std::ifstream in(log_);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

  // The first match of `pattern` in a whole line of standard error, once the
  // process wrote it; nullopt if it exits or the deadline passes first.
  std::optional<std::smatch> waitForLine(const std::string& pattern) {
    // Anchored with ^ and $ under multiline, so the pattern must match a whole line: "listening on
    // .*" cannot match those words in the middle of some other line.
    const std::regex re("^" + pattern + "$", std::regex::multiline);
    const auto deadline = Clock::now() + kStartDeadline;
    while (Clock::now() < deadline) {
      // Keeping the text in text_ matters: std::smatch holds iterators into the string it
      // searched, so the returned match stays valid only until the next waitForLine call rewrites
      // text_.
      text_ = log();
      std::smatch m;
      // The log is searched before exit is checked, so a line written just before the process
      // ended is still found.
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
      // A normal exit gives its code; death by a signal is reported shell-style as 128 plus the
      // signal number, 137 after SIGKILL, so it cannot be mistaken for the 0, 1 or 2 the tests
      // compare against.
      if (exited()) return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }

  // Only sends SIGTERM; reaping and the exit code come from a later waitForExit.
  void terminate() { ::kill(pid_, SIGTERM); }
  // As a crash or the OOM killer would: no chance to clean up.
  void killHard() {
    // Once reaped, pid_ is -1 and a second call does nothing, so a pid number the system may reuse
    // is never signalled.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    // status_ keeps the kill status, and resetting pid_ stops the destructor from signalling
    // again.
    waitpid(pid_, &status_, 0);
    pid_ = -1;
  }
  pid_t pid() const { return pid_; }

 private:
  // Non-blocking reap: true once waitpid with WNOHANG collects this child, storing its status and
  // setting pid_ to -1 so later calls answer true without another waitpid.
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

// Gives each test a fresh folder under the temp directory, named by this runner's pid and the test
// name, so concurrent runs and separate tests never share a database, key or log; it is emptied
// first and removed afterwards.
class ServiceProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("velmora-process-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Port 0 lets the Service choose a free port, which the tests read from its listening line; the
  // database file is in the test folder, so the key made beside it lands there too.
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

// A refused connection gives null json, and parsing with exceptions off turns a non-JSON body into
// a discarded value, so a bad reply fails the comparison rather than throwing.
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
  // The sandbox's port comes from its own line; the Service's listening line must then name a
  // different port, showing they are separate listeners.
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
  // Only the permission bits are compared: owner read and write, nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(service.log().find("made a new secret key in " + (dir_ / "service.key").string()), std::string::npos);

  // After a clean SIGTERM exit with status 0, nothing may still answer on the sandbox's port; a
  // failed connection makes Get return an empty result.
  service.terminate();
  EXPECT_EQ(service.waitForExit(), 0) << service.log();
  httplib::Client after("127.0.0.1", sandboxPort);
  after.set_connection_timeout(2);
  EXPECT_FALSE(after.Get("/_sandbox/health")) << "the sandbox outlived the Service";
}

TEST_F(ServiceProcessTest, WarnsWhenCustomerLinksWouldNameAnAddressListeningEverywhere) {
  struct Case {
    const char* listen;
    const char* webOrigin;
    bool warns;
  };
  // Listening on every interface with no origin warns; giving an origin, or listening on loopback,
  // does not.
  const Case cases[] = {{"0.0.0.0:0", nullptr, true},
                        {"0.0.0.0:0", "https://time.example.test", false},
                        {"127.0.0.1:0", nullptr, false}};
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.listen) + (c.webOrigin ? " with an origin" : ""));
    // A folder each, so no case reads the log of the one before.
    const auto dir = dir_ / std::to_string(index++);
    fs::create_directories(dir);
    std::vector<std::string> a = {"--listen", c.listen, "--db", (dir / "service.db").string(), "--quiet"};
    if (c.webOrigin) a.insert(a.end(), {"--web-origin", c.webOrigin});
    // The process lives for one loop iteration only, so each child is killed before the next case
    // starts.
    ServiceProcess service(dir, a);
    // The warning is written before the line that says the Service listens.
    ASSERT_TRUE(service.waitForLine("velmora-service: listening on .*")) << service.log();
    EXPECT_EQ(service.log().find("warning: no --web-origin given") != std::string::npos, c.warns) << service.log();
  }
}

TEST_F(ServiceProcessTest, DemoStartsEverySandboxWithDemoAccounts) {
  // --demo alone brings up the echo sandbox, with no --sandbox argument given.
  ServiceProcess service(dir_, args("--demo"));
  const auto announced = service.waitForLine("sandbox echo listening on http://127\\.0\\.0\\.1:([0-9]+)");
  ASSERT_TRUE(announced) << service.log();
  EXPECT_EQ(getJson(std::stoi((*announced)[1]), "/accounts")["demo"], true);
}

TEST_F(ServiceProcessTest, RefusesToStartOnBadSandboxesOrAnExposedKey) {
  // A key file made readable by group and others, so the Service has its mode to refuse it on.
  std::ofstream(dir_ / "loose.key", std::ios::binary) << std::string(32, 'k');
  ::chmod((dir_ / "loose.key").c_str(), 0644);
  // Status 2 marks bad sandbox arguments and 1 refusals about the key; each case must end on its
  // own with that status, print its message, and never reach the listening line.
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
    // waitForExit gives nullopt if the process still runs at the deadline, which fails the
    // comparison instead of hanging.
    EXPECT_EQ(service.waitForExit(), c.status) << c.what << ": " << service.log();
    const std::string log = service.log();
    EXPECT_NE(log.find(c.message), std::string::npos) << c.what << ": " << log;
    EXPECT_EQ(log.find("listening on"), std::string::npos) << c.what << " listened anyway";
  }
}


// Two Service processes on one database, as a team runs them behind a proxy:
// whichever process a request reaches, the session, its end and the
// idempotent replies are the same.
class TwoServiceProcesses : public ServiceProcessTest {
 protected:
  // Both processes use the same database and the same key file in the outer test folder;
  // development sign-in and demo accounts supply a member to sign in as.
  std::vector<std::string> teamArgs(const velmora::testing::TestDatabase& db) const {
    return {"--listen", "127.0.0.1:0", "--db", db.target(), "--secret-key-file", (dir_ / "service.key").string(),
            "--dev-sign-in", "--demo", "--quiet"};
  }
  // 0 means no listening line appeared before exit or the deadline, which the tests assert
  // against.
  static int portOf(ServiceProcess& p) {
    const auto m = p.waitForLine("velmora-service: listening on http://127\\.0\\.0\\.1:([0-9]+) .*");
    return m ? std::stoi((*m)[1]) : 0;
  }
  // The browser sign-in through the development page, then the cookie renewal.
  static std::string signIn(int port, const std::string& email) {
    // Every step returns an empty token on failure, so the caller's single not-empty assertion
    // covers the whole flow.
    httplib::Client c("127.0.0.1", port);
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    // The start page carries a one-time attempt value in a hidden form field; it is scraped and
    // posted back with the email as a form body, as the page's own form would.
    auto page = c.Get("/api/auth/smartsheet/start?region=us");
    if (!page) return "";
    std::smatch m;
    if (!std::regex_search(page->body, m, std::regex("name=\"attempt\" value=\"([^\"]+)\""))) return "";
    auto done = c.Post("/api/auth/smartsheet/callback", {{"Origin", origin}},
                       "attempt=" + m[1].str() + "&email=" + velmora::http::percentEncode(email),
                       "application/x-www-form-urlencoded");
    // 303 is the redirect that ends sign-in and carries the session cookie.
    if (!done || done->status != 303) return "";
    const std::string cookie = done->get_header_value("Set-Cookie");
    // Only the name=value part before the first ';' is sent back, dropping attributes such as
    // Path; refresh then trades that cookie for a bearer access token.
    auto renewed = c.Post("/api/auth/refresh", {{"Origin", origin}, {"Cookie", cookie.substr(0, cookie.find(';'))}}, "",
                          "application/json");
    if (!renewed || renewed->status != 200) return "";
    return json::parse(renewed->body).value("access_token", "");
  }
  // Status and parsed body of one call.
  static std::pair<int, json> call(int port, const std::string& method, const std::string& path,
                                   const std::string& token, const std::string& body = "") {
    // The read timeout bounds a reply that never comes; with no reply the pair is status 0 and
    // null json.
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(10);
    const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
    auto r = method == "GET" ? c.Get(path, auth) : c.Post(path, auth, body, "application/json");
    if (!r) return {0, json()};
    // Parsing with exceptions off matters here because call runs inside sender threads, where a
    // throw would end the program.
    return {r->status, json::parse(r->body, nullptr, false)};
  }
  static int statusOf(int port, const std::string& method, const std::string& path, const std::string& token,
                      const std::string& body = "") {
    // The same request as call, keeping only the status, 0 when no reply arrived.
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(10);
    const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
    auto r = method == "GET" ? c.Get(path, auth) : c.Post(path, auth, body, "application/json");
    return r ? r->status : 0;
  }
};

TEST_F(TwoServiceProcesses, ShareSessionsAndIdempotentRepliesAndRefuseAnEndedSession) {
  velmora::testing::TestDatabase db((dir_ / "team.db").string());
  fs::create_directories(dir_ / "a");
  fs::create_directories(dir_ / "b");
  // Separate folders keep the two stderr logs apart while both processes point at one database.
  ServiceProcess a(dir_ / "a", teamArgs(db));
  const int portA = portOf(a);
  ASSERT_NE(portA, 0) << a.log();
  ServiceProcess b(dir_ / "b", teamArgs(db));
  const int portB = portOf(b);
  ASSERT_NE(portB, 0) << b.log();

  const std::string token = signIn(portA, "member@demo.velmora.test");
  ASSERT_FALSE(token.empty()) << a.log();
  EXPECT_EQ(statusOf(portB, "GET", "/api/auth/me", token), 200) << "a session made on one process works on the other";

  // One create with one idempotency key, sent to both at once, makes one entry.
  // The entry is logged against the member's own first favourite, a project and activity they may use.
  httplib::Client probe("127.0.0.1", portA);
  auto favourites = probe.Get("/api/favourites", {{"Authorization", "Bearer " + token}});
  ASSERT_TRUE(favourites && favourites->status == 200);
  const auto favourite = json::parse(favourites->body).at(0);
  json entry = {{"project_id", favourite["projectId"]}, {"task_id", favourite["taskId"]},
                {"spent_date", "2026-03-03"}, {"hours_seconds", 3600},
                {"idempotency_key", "2f1c2d3e-4a5b-4c6d-8e7f-0a1b2c3d4e5f"}};
  // phaseId is copied only when it is a string, so a favourite without a phase sends no phase_id
  // at all.
  if (favourite["phaseId"].is_string()) entry["phase_id"] = favourite["phaseId"];
  int statuses[2] = {0, 0};
  // Both threads send the same body and idempotency key; both must get 201, and the day's listing
  // must then hold exactly one entry.
  std::thread sendA([&] { statuses[0] = statusOf(portA, "POST", "/api/time-entries", token, entry.dump()); });
  std::thread sendB([&] { statuses[1] = statusOf(portB, "POST", "/api/time-entries", token, entry.dump()); });
  sendA.join();
  sendB.join();
  EXPECT_EQ(statuses[0], 201);
  EXPECT_EQ(statuses[1], 201);
  auto listed = probe.Get("/api/time-entries?from=2026-03-03&to=2026-03-03", {{"Authorization", "Bearer " + token}});
  ASSERT_TRUE(listed && listed->status == 200);
  EXPECT_EQ(json::parse(listed->body).size(), 1u) << listed->body;

  // Signed out through one process, the other refuses the token soon after
  // (its memory of callers is bounded; the exact bound is tested with a clock).
  EXPECT_EQ(statusOf(portA, "POST", "/api/auth/logout", token), 204);
  // Polls for up to ten seconds because the other process may still remember the caller for a
  // while; seen keeps the last status so a failure shows what B still answered.
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  int seen = 0;
  while (Clock::now() < deadline && (seen = statusOf(portB, "GET", "/api/auth/me", token)) != 401)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(seen, 401) << "the other process still accepts an ended session";
}

// The member's first favourite as a new entry's target on a date of its own.
json timerOnFirstFavourite(int port, const std::string& token, const std::string& date) {
  // Null json on a failed favourites call fails the caller's is_object check; at(0) needs the
  // member to have at least one favourite.
  httplib::Client c("127.0.0.1", port);
  auto favourites = c.Get("/api/favourites", {{"Authorization", "Bearer " + token}});
  if (!favourites || favourites->status != 200) return json();
  const auto favourite = json::parse(favourites->body).at(0);
  json body = {{"project_id", favourite["projectId"]}, {"task_id", favourite["taskId"]}, {"spent_date", date}};
  if (favourite["phaseId"].is_string()) body["phase_id"] = favourite["phaseId"];
  return body;
}

TEST_F(TwoServiceProcesses, TimerStartsSentToBothAtOnceLeaveOneRunningTimer) {
  velmora::testing::TestDatabase db((dir_ / "team.db").string());
  fs::create_directories(dir_ / "a");
  fs::create_directories(dir_ / "b");
  ServiceProcess a(dir_ / "a", teamArgs(db));
  const int portA = portOf(a);
  ASSERT_NE(portA, 0) << a.log();
  ServiceProcess b(dir_ / "b", teamArgs(db));
  const int portB = portOf(b);
  ASSERT_NE(portB, 0) << b.log();
  const std::string token = signIn(portA, "member@demo.velmora.test");
  ASSERT_FALSE(token.empty()) << a.log();
  const json start = timerOnFirstFavourite(portA, token, "2026-03-04");
  ASSERT_TRUE(start.is_object());

  // Several rounds, each released to both senders at the same moment.
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::pair<int, json> replies[2];
    // ready counts senders at the barrier; each spins until both arrive, so the two requests leave
    // as close together as threads allow and race inside the database.
    std::atomic<int> ready{0};
    const auto send = [&](int i, int port) {
      ++ready;
      while (ready.load() < 2) std::this_thread::yield();
      replies[i] = call(port, "POST", "/api/time-entries/timer/start", token, start.dump());
    };
    std::thread sendA(send, 0, portA), sendB(send, 1, portB);
    sendA.join();
    sendB.join();
    // Exactly one 201: the bools add as 0 or 1, so two winners give 2 and none gives 0.
    const int started = (replies[0].first == 201) + (replies[1].first == 201);
    ASSERT_EQ(started, 1) << replies[0].first << " " << replies[0].second << " / " << replies[1].first << " "
                          << replies[1].second;
    // Loser and winner are picked by which reply was 201; with one winner asserted above they are
    // distinct.
    const auto& refused = replies[0].first == 201 ? replies[1] : replies[0];
    const auto& won = replies[0].first == 201 ? replies[0] : replies[1];
    EXPECT_EQ(refused.first, 409) << refused.second;
    EXPECT_EQ(refused.second.value("code", ""), "TIMER_ALREADY_RUNNING") << refused.second;
    // Both processes must name the winner's id as the running timer, so neither keeps a view of
    // its own.
    for (const int port : {portA, portB}) {
      const auto current = call(port, "GET", "/api/time-entries/timer/current", token);
      EXPECT_EQ(current.first, 200);
      EXPECT_EQ(current.second.value("id", ""), won.second.value("id", "")) << "as seen through port " << port;
    }
    // Stopping through B clears the running timer so the next round can race again; each round
    // leaves one stopped entry, which the final listing counts.
    ASSERT_EQ(statusOf(portB, "POST", "/api/time-entries/timer/stop", token, "{}"), 200);
  }
  const auto listed = call(portA, "GET", "/api/time-entries?from=2026-03-04&to=2026-03-04", token);
  ASSERT_EQ(listed.first, 200);
  EXPECT_EQ(listed.second.size(), static_cast<std::size_t>(kRounds)) << listed.second;
}

// The pids named by FILE-PID files in dir that start with prefix.
std::vector<int> markedPids(const fs::path& dir, const std::string& prefix) {
  // A file named prefix followed by digits yields those digits as a pid: "started-4242" with
  // prefix "started-" gives 4242; rfind(prefix, 0) == 0 is a starts-with test.
  std::vector<int> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) == 0) out.push_back(std::stoi(name.substr(prefix.size())));
  }
  return out;
}

// Polls cond every 20 ms until it holds or the limit passes, then tries once more, so a condition
// that turns true right at the deadline still counts.
template <typename F>
bool within(std::chrono::seconds limit, F cond) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return cond();
}

TEST_F(TwoServiceProcesses, AJobHeldByAKilledProcessIsFinishedByTheOtherOnceItsLeaseLapses) {
  velmora::testing::TestDatabase db((dir_ / "team.db").string());
  const fs::path marks = dir_ / "marks";
  fs::create_directories(marks);
  fs::create_directories(dir_ / "a");
  fs::create_directories(dir_ / "b");
  // Both processes get the same lease length, so a job held by a dead process can lapse within the
  // thirty-second wait below.
  auto withLease = [&] {
    auto args = teamArgs(db);
    args.insert(args.end(), {"--job-lease", "2"});
    return args;
  };
  ServiceProcess a(dir_ / "a", withLease());
  ASSERT_NE(portOf(a), 0) << a.log();
  ServiceProcess b(dir_ / "b", withLease());
  ASSERT_NE(portOf(b), 0) << b.log();

  // Enqueued from here, as a third process on the same database would.
  velmora::initCrypto();
  const auto store = velmora::openStore(db.target(), 1);
  std::string id;
  // Enqueued in a write transaction stamped with wall-clock now, so either process may claim it;
  // the payload tells the test.hold job which folder to write its marks into.
  store->write([&](velmora::Tx& tx) {
    velmora::NewJob hold;
    hold.kind = "test.hold";
    hold.payload = json{{"dir", marks.string()}}.dump();
    id = tx.jobs().enqueue(hold, velmora::systemNowMillis()).id;
  });
  // Reads the job fresh on every call; value() throws if the id is not found, failing the test.
  const auto job = [&] {
    std::optional<velmora::Job> j;
    store->read([&](velmora::Tx& tx) { j = tx.jobs().find(id); });
    return j.value();
  };

  // The holder names itself through a started-<pid> file, so whichever process claimed the job is
  // found from that name.
  ASSERT_TRUE(within(std::chrono::seconds(30), [&] { return !markedPids(marks, "started-").empty(); }))
      << a.log() << b.log();
  const int holder = markedPids(marks, "started-").at(0);
  ASSERT_TRUE(holder == a.pid() || holder == b.pid());
  ServiceProcess& killed = holder == a.pid() ? a : b;
  ServiceProcess& survivor = holder == a.pid() ? b : a;
  const int survivorPid = survivor.pid();
  // The job stays running while its holder waits for the release file, so this state is read
  // before anything changes.
  EXPECT_EQ(job().state, velmora::JobState::Running);
  // SIGKILL leaves the holder no chance to hand the job back, and only after it is reaped is the
  // release file written, so any finish must come from the survivor.
  killed.killHard();
  std::ofstream(marks / "release") << "go\n";

  ASSERT_TRUE(within(std::chrono::seconds(30), [&] { return job().state == velmora::JobState::Done; }))
      << survivor.log();
  EXPECT_EQ(markedPids(marks, "done-"), std::vector<int>{survivorPid});
  const auto done = job();
  // Two attempts: the killed holder's claim and the survivor's claim after the lease lapsed.
  EXPECT_EQ(done.attempts, 2);
  // The lease owner holds the survivor's pid between colons, so the finishing claim is recorded as
  // the survivor's.
  EXPECT_NE(done.leaseOwner.value_or("").find(":" + std::to_string(survivorPid) + ":"), std::string::npos)
      << done.leaseOwner.value_or("");
}

}  // namespace

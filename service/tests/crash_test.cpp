// The real binary under SIGKILL: every write it acknowledged must be there
// after a restart.
#include <gtest/gtest.h>
#include <httplib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <thread>

#include "test_database.h"
#include "util/crypto.h"

#ifndef VELMORA_SERVICE_BINARY
#error "VELMORA_SERVICE_BINARY must name the built service"
#endif

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Starts the built service as a child process and finds its port. Its stderr is appended to the
// given log, and the start-up line is searched for only past the log's size at construction, so a
// restart on the same log never picks up the earlier run's port. The destructor SIGKILLs and reaps
// any child still running.
class ServiceProcess {
 public:
  ServiceProcess(const std::string& db, const std::string& log) {
    std::error_code ec;
    // A missing log sets the error code, and reading then starts from offset 0.
    logOffset_ = static_cast<std::size_t>(std::filesystem::file_size(log, ec));
    if (ec) logOffset_ = 0;
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      // Stderr goes to the log file, because the parent finds the chosen port by reading that
      // file.
      dup2(fd, 2);
      // A database server gives no folder to keep the key beside, so it is named.
      const std::string key = (std::filesystem::path(log).parent_path() / "service.key").string();
      // Port 0 lets the system pick a free port. execl returns only on failure, and _exit(127)
      // then ends the child without running the parent's test code or destructors.
      execl(VELMORA_SERVICE_BINARY, VELMORA_SERVICE_BINARY, "--listen", "127.0.0.1:0", "--db", db.c_str(),
            "--secret-key-file", key.c_str(), "--demo", "--dev-sign-in", "--quiet", static_cast<char*>(nullptr));
      _exit(127);
    }
    // The port is chosen by the system; the start-up line names it.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    std::regex listening("listening on http://127\\.0\\.0\\.1:([0-9]+)");
    // The whole log is re-read every 20 ms for up to 20 s. On timeout port_ stays 0, which callers
    // assert against.
    while (Clock::now() < deadline && port_ == 0) {
      std::ifstream in(log);
      std::string text((std::istreambuf_iterator<char>(in)), {});
      std::smatch m;
      // Clamped so that a log shorter than the recorded offset starts the search at its end rather
      // than past it.
      std::string::const_iterator from = text.cbegin() + static_cast<long>(std::min(logOffset_, text.size()));
      if (std::regex_search(from, text.cend(), m, listening)) port_ = std::stoi(m[1].str());
      else std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~ServiceProcess() { kill(SIGKILL); }

  int port() const { return port_; }
  // Sends the signal, blocks until the child is reaped and keeps the raw wait status. Setting pid_
  // to -1 makes later calls, including the destructor's, do nothing.
  void kill(int signal) {
    if (pid_ <= 0) return;
    ::kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    exitStatus_ = status;
    pid_ = -1;
  }
  // Raw waitpid status, read with WIFSIGNALED or WIFEXITED; 0 until kill has run.
  int exitStatus() const { return exitStatus_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  int exitStatus_ = 0;
  std::size_t logOffset_ = 0;
};

// Signs in as the demo member the way a browser does. The start page's hidden attempt value is
// posted to the callback, and only the cookie's name=value part before the first ';' is sent to
// refresh. The access_token from that JSON is returned, or an empty string when it is absent.
std::string browserAccessToken(httplib::Client& http) {
  auto page = http.Get("/api/auth/smartsheet/start?region=us");
  EXPECT_TRUE(page);
  std::smatch m;
  std::regex re("name=\"attempt\" value=\"([^\"]+)\"");
  EXPECT_TRUE(std::regex_search(page->body, m, re));
  auto done = http.Post("/api/auth/smartsheet/callback",
                        "attempt=" + m[1].str() + "&email=member%40demo.velmora.test",
                        "application/x-www-form-urlencoded");
  EXPECT_TRUE(done);
  const std::string cookie = done->get_header_value("Set-Cookie");
  auto renewed = http.Post("/api/auth/refresh", {{"Cookie", cookie.substr(0, cookie.find(';'))}}, "", "application/json");
  EXPECT_TRUE(renewed);
  return json::parse(renewed->body).value("access_token", "");
}

class CrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    velmora::initCrypto();
    // The directory is named by the test process id and removed first, so leftovers from an
    // earlier run with the same id cannot leak in.
    dir_ = std::filesystem::temp_directory_path() / ("velmora-crash-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(CrashTest, AcknowledgedWritesSurviveSigkill) {
  // The SQLite file, or with VELMORA_TEST_DB a fresh PostgreSQL database.
  velmora::testing::TestDatabase database((dir_ / "service.db").string());
  const std::string db = database.target(), log = (dir_ / "service.log").string();
  // Ids of entries the service answered with 201, shared with the writer thread under the mutex.
  std::set<std::string> acknowledged;
  std::string token;
  {
    // Scoped so this process is killed and reaped before the restart below.
    ServiceProcess service(db, log);
    ASSERT_GT(service.port(), 0) << "the Service did not start";
    httplib::Client http("127.0.0.1", service.port());
    http.set_keep_alive(true);
    token = browserAccessToken(http);
    ASSERT_FALSE(token.empty());
    const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
    auto projects = http.Get("/api/projects", auth);
    auto tasks = http.Get("/api/tasks", auth);
    ASSERT_TRUE(projects && tasks);
    const auto projectId = json::parse(projects->body)[0]["id"].get<std::string>();
    std::string taskId;
    // taskId stays empty if the demo data has no task with this name.
    for (const auto& t : json::parse(tasks->body))
      if (t["name"] == "Client meeting") taskId = t["id"];

    // A writer streams entries; the test kills the Service while it writes.
    std::atomic<bool> stop{false};
    std::mutex lock;
    // Each post carries a fresh idempotency key, so every acknowledged post is a separate entry.
    // The loop ends once a post fails, as it does when the connection dies with the service.
    std::thread writer([&] {
      httplib::Client w("127.0.0.1", service.port());
      w.set_keep_alive(true);
      while (!stop) {
        json body = {{"project_id", projectId}, {"task_id", taskId}, {"spent_date", "2026-06-09"},
                     {"hours_seconds", 60}, {"idempotency_key", velmora::newUuid()}};
        auto r = w.Post("/api/time-entries", auth, body.dump(), "application/json");
        if (!r) break;
        if (r->status == 201) {
          std::lock_guard g(lock);
          acknowledged.insert(json::parse(r->body)["id"].get<std::string>());
        }
      }
    });
    // Waits up to 30 s, polling every 5 ms, for 50 acknowledged writes.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
      {
        std::lock_guard g(lock);
        if (acknowledged.size() >= 50) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Killed before stop is set, so the service dies while the writer is still mid-stream.
    service.kill(SIGKILL);
    stop = true;
    writer.join();
    // Confirms the child ended by the signal rather than by exiting.
    EXPECT_TRUE(WIFSIGNALED(service.exitStatus()));
  }
  ASSERT_GE(acknowledged.size(), 50u);

  // Same database and log. The log offset taken at construction makes this read the new port.
  ServiceProcess restarted(db, log);
  ASSERT_GT(restarted.port(), 0);
  httplib::Client http("127.0.0.1", restarted.port());
  // The old access token is still valid: sessions are durable too.
  auto list = http.Get("/api/time-entries?from=2026-06-09&to=2026-06-09", {{"Authorization", "Bearer " + token}});
  ASSERT_TRUE(list);
  ASSERT_EQ(list->status, 200) << list->body;
  std::set<std::string> stored;
  for (const auto& e : json::parse(list->body)) stored.insert(e["id"].get<std::string>());
  // Only acknowledged ids must be stored. A write still in flight at the kill may or may not be
  // there.
  for (const auto& id : acknowledged) EXPECT_TRUE(stored.count(id)) << "lost acknowledged entry " << id;

  // SIGTERM, unlike SIGKILL, must give a normal exit with status 0.
  restarted.kill(SIGTERM);
  EXPECT_TRUE(WIFEXITED(restarted.exitStatus()));
  EXPECT_EQ(WEXITSTATUS(restarted.exitStatus()), 0) << "SIGTERM stops the Service cleanly";
}

}  // namespace

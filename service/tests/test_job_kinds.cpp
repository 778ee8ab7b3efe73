// The job kinds of the Service's test build: the shipped ones and
// "test.hold", which marks the process that runs it and holds its job until
// the test lets go, so a test can kill the process while it holds the job.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "jobs/kinds.h"

namespace velmora::jobs {

namespace {

namespace fs = std::filesystem;

// Payload {"dir": FOLDER}: writes FOLDER/started-PID, waits for
// FOLDER/release, then writes FOLDER/done-PID holding the attempt number.
void holdUntilReleased(JobContext& ctx) {
  const std::string dir = ctx.payload().value("dir", "");
  if (dir.empty()) throw PermanentError("test.hold needs a \"dir\"");
  const std::string pid = std::to_string(::getpid());
  std::ofstream(fs::path(dir) / ("started-" + pid)) << ctx.job().attempts << '\n';
  while (!fs::exists(fs::path(dir) / "release")) {
    if (ctx.stopping()) throw std::runtime_error("stopped while held");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::ofstream(fs::path(dir) / ("done-" + pid)) << ctx.job().attempts << '\n';
}

}  // namespace

void registerJobKinds(Registry& registry, const api::AppConfig& config) {
  registerShippedJobKinds(registry, config);
  registry.add("test.hold", holdUntilReleased);
}

}  // namespace velmora::jobs

#pragma once
// Runs this process's share of the background jobs: one runner thread
// claims due jobs with a lease while a worker is free and keeps the leases
// of jobs in hand alive; a few workers run the handlers and record how each
// attempt ended. Any process on the database may claim any job; one whose
// process died is claimed again once its lease lapses.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <iosfwd>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "jobs/registry.h"
#include "jobs/retry.h"
#include "storage/store.h"

namespace velmora::jobs {

inline constexpr unsigned kMaxWorkers = 8;

struct RunnerOptions {
  std::string owner;  // this runner's name in a lease; empty: host, process id and a random part
  unsigned workers = 2;  // 1 to kMaxWorkers
  Millis lease = 60 * 1000;  // renewed while the job runs
  std::chrono::milliseconds pollPeriod{500};  // how often it looks without being woken
  RetryPolicy retry;
  std::ostream* log = nullptr;  // failures and lost leases, one line each; null: silent
};

class Runner {
 public:
  // The clock decides when jobs are due and when leases lapse.
  Runner(Store& store, const Registry& kinds, std::function<Millis()> clock, RunnerOptions options = {});
  ~Runner();  // stops
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  // Starts the runner thread and its workers, and has the store wake it
  // whenever a write of this process enqueues a job.
  void start();
  // Claims nothing more, lets the handlers running finish (they see
  // JobContext::stopping()) and joins every thread. Jobs claimed but not
  // started go back to the queue.
  void stop();
  // Look for due jobs now rather than at the next poll.
  void wake();

  // Without threads: claims and runs due jobs one by one on the calling
  // thread until none is due; answers how many ran.
  std::size_t runDue();

  const std::string& owner() const { return options_.owner; }

 private:
  enum class Outcome { Done, Retry, Fail, Release };
  struct Held {
    JobLease lease;
    Millis leaseUntil = 0;
    bool lost = false;
    bool ending = false;  // its end is being recorded: a failed renewal means nothing
  };

  std::optional<Job> claim();
  void execute(const Job& job);
  void record(const Job& job, Outcome outcome, const std::string& error);
  void renewLeases();
  void loop();
  void work();
  void log(const std::string& line);

  Store& store_;
  const Registry& kinds_;
  std::function<Millis()> clock_;
  RunnerOptions options_;

  std::mutex mutex_;
  std::condition_variable runnerWake_, workerWake_;
  bool woken_ = false;
  bool workersExit_ = false;
  std::atomic<bool> stopping_{false};
  std::deque<Job> handed_;           // claimed, waiting for a worker
  unsigned idle_ = 0;                // workers with nothing to do
  std::map<std::string, Held> held_;  // every claim in hand, by job id
  std::string lastLoopError_;
  std::thread runner_;
  std::vector<std::thread> workers_;
  std::mutex logMutex_;
};

// Host name, process id and a random part: unique among live processes
// (process ids are reused across containers and restarts).
std::string defaultRunnerOwner();

}  // namespace velmora::jobs

/*
 * Drives leased background jobs along two paths. With threads, start() launches loop(), which
 * renews leases and claims due jobs into handed_ while idle_ shows a free worker; work() threads
 * pop handed_ and run execute(). Without threads, runDue() claims and executes on the caller. Both
 * paths end in record(), which turns each outcome into complete, retryLater, fail or release under
 * that attempt's lease. mutex_ guards handed_, held_, idle_, woken_ and workersExit_, while
 * stopping_ is atomic so handlers read it unlocked.
 */
#include "jobs/runner.h"

#include <unistd.h>

#include <algorithm>
#include <ostream>

#include "util/crypto.h"

namespace velmora::jobs {

// Joins host name, process id and the first 8 characters of a new UUID with colons; the
// size-minus-one buffer keeps a truncated host name terminated, and a failed call falls back to
// localhost.
std::string defaultRunnerOwner() {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  return std::string(host[0] ? host : "localhost") + ":" + std::to_string(::getpid()) + ":" + newUuid().substr(0, 8);
}

Runner::Runner(Store& store, const Registry& kinds, std::function<Millis()> clock, RunnerOptions options)
    : store_(store), kinds_(kinds), clock_(std::move(clock)), options_(std::move(options)) {
  if (options_.owner.empty()) options_.owner = defaultRunnerOwner();
  // Out-of-range options are bent rather than refused: 0 workers becomes 1, 20 becomes kMaxWorkers
  // (8), and a lease under 1 ms becomes 1 ms.
  options_.workers = std::clamp(options_.workers, 1u, kMaxWorkers);
  options_.lease = std::max<Millis>(options_.lease, 1);
}

Runner::~Runner() { stop(); }

void Runner::start() {
  if (runner_.joinable()) return;
  stopping_ = false;
  workersExit_ = false;
  idle_ = options_.workers;
  for (unsigned i = 0; i < options_.workers; ++i) workers_.emplace_back([this] { work(); });
  runner_ = std::thread([this] { loop(); });
  store_.setJobsEnqueuedListener([this] { wake(); });
}

// Order matters: the runner thread is joined first so nothing new is claimed, then workers are
// told to exit. They still drain handed_ first, releasing each job unrun because stopping_ is set.
void Runner::stop() {
  if (!runner_.joinable()) return;
  // Detached first, so a later write in this process no longer calls wake() on a runner being torn
  // down.
  store_.setJobsEnqueuedListener(nullptr);
  stopping_ = true;
  runnerWake_.notify_all();
  runner_.join();  // no claim is in flight past this point
  {
    std::lock_guard lock(mutex_);
    workersExit_ = true;
  }
  workerWake_.notify_all();
  for (auto& w : workers_) w.join();
  workers_.clear();
}

void Runner::wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  runnerWake_.notify_one();
}

// Never renews leases, so a handler that outlasts options_.lease may see its job claimed elsewhere
// and its end go unrecorded.
std::size_t Runner::runDue() {
  std::size_t ran = 0;
  while (auto job = claim()) {
    execute(*job);
    ++ran;
  }
  return ran;
}

std::optional<Job> Runner::claim() {
  std::optional<Job> job;
  const Millis now = clock_();
  bool due = false;
  // claimNext runs only when this read finds a due job, so an empty queue costs one read per pass.
  store_.read([&](Tx& tx) { due = tx.jobs().anyDue(now); });
  if (!due) return job;
  store_.queue([&](Tx& tx) { job = tx.jobs().claimNext(options_.owner, now, options_.lease); });
  return job;
}

void Runner::loop() {
  while (!stopping_) {
    try {
      renewLeases();
      for (;;) {
        {
          std::lock_guard lock(mutex_);
          // idle_ starts at the worker count and drops per handed job, so handed_ never holds more
          // jobs than there are free workers.
          if (stopping_ || idle_ == 0) break;
        }
        auto job = claim();
        if (!job) break;
        {
          std::lock_guard lock(mutex_);
          held_[job->id] = Held{leaseOf(*job), job->leaseUntil.value_or(0), false};
          handed_.push_back(std::move(*job));
          --idle_;
        }
        workerWake_.notify_one();
      }
      // Cleared after a clean pass, so the same error is logged again if it returns later.
      lastLoopError_.clear();
    } catch (const std::exception& e) {
      // The database may be away for a while: say so once, keep polling.
      if (lastLoopError_ != e.what()) log(std::string("background jobs: ") + e.what());
      lastLoopError_ = e.what();
    }
    std::unique_lock lock(mutex_);
    auto wait = options_.pollPeriod;
    // Real time stands in for the clock here: with the system clock a third
    // of the lease leaves two chances to renew before it lapses.
    if (!held_.empty()) wait = std::min(wait, std::chrono::milliseconds(std::max<Millis>(options_.lease / 3, 1)));
    runnerWake_.wait_for(lock, wait, [&] { return woken_ || stopping_.load(); });
    woken_ = false;
  }
}

// Renewal is tried once half the lease remains: with a 60 s lease held until t+60 s, the first try
// is at t+30 s. Store calls run outside mutex_, so each entry is checked again afterwards.
void Runner::renewLeases() {
  const Millis now = clock_();
  std::vector<Held> due;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, h] : held_)
      if (!h.lost && !h.ending && now >= h.leaseUntil - options_.lease / 2) due.push_back(h);
  }
  for (const auto& h : due) {
    const Millis until = now + options_.lease;
    bool kept = false;
    store_.queue([&](Tx& tx) { kept = tx.jobs().renew(h.lease, until, now); });
    {
      std::lock_guard lock(mutex_);
      const auto it = held_.find(h.lease.jobId);
      // Ended meanwhile, or (after a lapse) claimed again under another attempt.
      if (it == held_.end() || it->second.lease.attempt != h.lease.attempt || it->second.ending) continue;
      // A refused renewal marks the claim lost, which stops further renewal tries; the handler
      // itself keeps running.
      if (kept) it->second.leaseUntil = until;
      else it->second.lost = true;
    }
    if (!kept) log("job " + h.lease.jobId + ": its lease lapsed and another runner took it over");
  }
}

void Runner::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    workerWake_.wait(lock, [&] { return workersExit_ || !handed_.empty(); });
    // Returns only when handed_ is empty, so jobs claimed before stop() are still handed back.
    if (handed_.empty()) return;
    Job job = std::move(handed_.front());
    handed_.pop_front();
    lock.unlock();
    // Once stopping, a claimed job is released without running its handler.
    if (stopping_) record(job, Outcome::Release, "");
    else execute(job);
    lock.lock();
    // Only this attempt's entry is removed; a newer claim of the same job id keeps its lease
    // entry.
    if (const auto it = held_.find(job.id); it != held_.end() && it->second.lease.attempt == job.attempts)
      held_.erase(it);
    ++idle_;
    woken_ = true;  // a worker is free: there may be more to claim
    runnerWake_.notify_one();
  }
}

void Runner::execute(const Job& job) {
  const Handler* handler = kinds_.find(job.kind);
  if (!handler) {
    record(job, Outcome::Fail, "no handler for job kind \"" + job.kind + "\" in this Service");
    return;
  }
  try {
    JobContext ctx(job, store_, clock_(), stopping_);
    (*handler)(ctx);
    record(job, Outcome::Done, "");
  } catch (const PermanentError& e) {
    record(job, Outcome::Fail, e.what());
  } catch (const std::exception& e) {
    // During shutdown a thrown exception releases the job instead of scheduling a retry.
    record(job, stopping_ ? Outcome::Release : Outcome::Retry, e.what());
  } catch (...) {
    record(job, stopping_ ? Outcome::Release : Outcome::Retry, "the handler threw something that is not an exception");
  }
}

void Runner::record(const Job& job, Outcome outcome, const std::string& error) {
  const JobLease lease = leaseOf(job);
  {
    std::lock_guard lock(mutex_);
    // Marking ending first makes renewLeases skip this claim, so a renewal refused while the end
    // is being written is not reported as a lost lease.
    if (const auto it = held_.find(job.id); it != held_.end() && it->second.lease.attempt == lease.attempt)
      it->second.ending = true;
  }
  const Millis now = clock_();
  bool recorded = false;
  AfterFailure next;
  if (outcome == Outcome::Retry) {
    next = afterFailure(lease.attempt, job.maxAttempts, now, options_.retry);
    // A retry past the last allowed attempt becomes Fail: with maxAttempts 3, failed attempt 3
    // gives up.
    if (next.giveUp) outcome = Outcome::Fail;
  }
  try {
    store_.queue([&](Tx& tx) {
      auto& jobs = tx.jobs();
      switch (outcome) {
        case Outcome::Done: recorded = jobs.complete(lease, now); break;
        case Outcome::Retry: recorded = jobs.retryLater(lease, next.runAfter, error, now); break;
        case Outcome::Fail: recorded = jobs.fail(lease, error, now); break;
        case Outcome::Release: recorded = jobs.release(lease, now); break;
      }
    });
  } catch (const std::exception& e) {
    // Its lease lapses and another attempt runs it: at least once still holds.
    log("job " + job.id + " (" + job.kind + "): could not record the end of attempt " + std::to_string(lease.attempt) +
        ": " + e.what());
    return;
  }
  const std::string name = "job " + job.id + " (" + job.kind + ")";
  if (!recorded) {
    log(name + ": attempt " + std::to_string(lease.attempt) +
        " ended after its lease passed to another runner; its end is not recorded");
    return;
  }
  const std::string attempt = "attempt " + std::to_string(lease.attempt) + " of " + std::to_string(job.maxAttempts);
  if (outcome == Outcome::Retry)
    log(name + ": " + attempt + " failed, runs again at " + formatInstant(next.runAfter) + ": " + error);
  else if (outcome == Outcome::Fail)
    log(name + ": failed for good after " + attempt + ": " + error);
}

// logMutex_ keeps lines from the runner and workers from interleaving; a null log drops them.
void Runner::log(const std::string& line) {
  if (!options_.log) return;
  std::lock_guard lock(logMutex_);
  *options_.log << "velmora-service: " << line << '\n' << std::flush;
}

}  // namespace velmora::jobs

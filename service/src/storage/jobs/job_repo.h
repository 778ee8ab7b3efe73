#pragma once
// Background jobs as rows: what to do (kind and JSON payload), for which
// organisation, and where it stands. A job is enqueued inside the unit of
// work that asks for it, so a refused write leaves no job behind; a runner
// claims it with a lease and records how the attempt ended.
#include <optional>
#include <string>
#include <string_view>

#include "util/dates.h"

namespace velmora {

enum class JobState { Queued, Running, Done, Failed };

std::string_view jobStateName(JobState state);

struct Job {
  std::string id;
  std::string kind;
  std::string payload;  // JSON text
  std::optional<std::string> orgId;
  JobState state = JobState::Queued;
  int attempts = 0;  // claims so far, the one running included
  int maxAttempts = 1;
  Millis runAfter = 0;
  std::optional<std::string> leaseOwner;  // kept once done: who finished it
  std::optional<Millis> leaseUntil;       // while running
  std::optional<std::string> lastError;
  std::optional<std::string> dedupeKey;
  Millis createdAt = 0;
  Millis updatedAt = 0;
  std::optional<Millis> finishedAt;
};

struct NewJob {
  std::string kind;
  std::string payload = "{}";
  std::optional<std::string> orgId;
  std::optional<Millis> runAfter;  // default: at once
  int maxAttempts = 5;
  // At most one job of a kind ever carries a given key: enqueueing it again
  // answers the job already there, whatever its state.
  std::optional<std::string> dedupeKey;
};

struct Enqueued {
  std::string id;
  bool created = false;  // false: the dedupe key named an existing job
};

// One claim of a job. A later claim of the same job (after this lease
// lapsed) counts another attempt, so records made under this one are
// refused even when the same owner made both claims.
struct JobLease {
  std::string jobId;
  std::string owner;
  int attempt = 0;
};

inline JobLease leaseOf(const Job& claimed) { return {claimed.id, claimed.leaseOwner.value_or(""), claimed.attempts}; }

class JobRepo {
 public:
  virtual ~JobRepo() = default;
  // Throws std::invalid_argument for an empty kind, a payload that is not
  // JSON, or fewer than one attempt.
  virtual Enqueued enqueue(const NewJob& job, Millis now) = 0;
  virtual std::optional<Job> find(const std::string& id) = 0;

  // Whether claimNext would find a job: a read, so an idle runner's polls
  // never take the write lock.
  virtual bool anyDue(Millis now) = 0;
  // Claims the job due first (queued and past its run-after, or running with
  // a lapsed lease) for owner until now + lease, counting an attempt. A
  // lapsed job that has used all its attempts is marked failed instead.
  // Meant for a Store::queue unit of work.
  virtual std::optional<Job> claimNext(const std::string& owner, Millis now, Millis lease) = 0;

  // Each record below applies only while the lease still holds the job
  // (running, same owner, same attempt) and answers whether it did.
  virtual bool renew(const JobLease& lease, Millis leaseUntil, Millis now) = 0;
  virtual bool complete(const JobLease& lease, Millis now) = 0;
  virtual bool retryLater(const JobLease& lease, Millis runAfter, const std::string& error, Millis now) = 0;
  virtual bool fail(const JobLease& lease, const std::string& error, Millis now) = 0;
  // Gives an unfinished job back (its process is stopping): queued again at
  // once, the attempt not counted.
  virtual bool release(const JobLease& lease, Millis now) = 0;
};

}  // namespace velmora

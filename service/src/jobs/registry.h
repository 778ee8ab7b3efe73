#pragma once
// The job kinds a process can run: a handler per kind. A handler that
// returns has done the job; one that throws has failed this attempt, which
// runs again later unless it threw PermanentError or was the last allowed.
// A job may run more than once (its process may die after the work but
// before recording it), so handlers make their effects safe to repeat.
#include <atomic>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "storage/jobs/job_repo.h"
#include "storage/store.h"

namespace velmora::jobs {

// A failure that running again cannot fix (a payload naming nothing, say).
class PermanentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class JobContext {
 public:
  JobContext(const Job& job, Store& store, Millis now, const std::atomic<bool>& stopping)
      : job_(job), store_(store), now_(now), stopping_(stopping) {}

  const Job& job() const { return job_; }
  // The payload parsed; it was checked to be JSON when enqueued.
  nlohmann::json payload() const { return nlohmann::json::parse(job_.payload, nullptr, false); }
  // For the handler's own units of work.
  Store& store() const { return store_; }
  // The clock when this attempt began.
  Millis now() const { return now_; }
  // The process is shutting down: a long handler should throw now; the job
  // goes back to the queue without counting the attempt.
  bool stopping() const { return stopping_.load(); }

 private:
  const Job& job_;
  Store& store_;
  Millis now_;
  const std::atomic<bool>& stopping_;
};

using Handler = std::function<void(JobContext&)>;

class Registry {
 public:
  // Throws std::logic_error for a kind added twice or an empty one.
  void add(const std::string& kind, Handler handler);
  const Handler* find(const std::string& kind) const;

 private:
  std::map<std::string, Handler> handlers_;
};

}  // namespace velmora::jobs

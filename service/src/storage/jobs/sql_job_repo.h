/*
 * Binds the JobRepo operations to a SQL connection held by reference and counts the jobs this
 * instance's enqueue calls actually inserted.
 */
#pragma once
#include "storage/jobs/job_repo.h"
#include "storage/sql/sql.h"

namespace velmora {

class SqlJobRepo final : public JobRepo {
 public:
  explicit SqlJobRepo(sql::Connection& db) : db_(db) {}
  Enqueued enqueue(const NewJob& job, Millis now) override;
  std::optional<Job> find(const std::string& id) override;
  bool anyDue(Millis now) override;
  std::optional<Job> claimNext(const std::string& owner, Millis now, Millis lease) override;
  bool renew(const JobLease& lease, Millis leaseUntil, Millis now) override;
  bool complete(const JobLease& lease, Millis now) override;
  bool retryLater(const JobLease& lease, Millis runAfter, const std::string& error, Millis now) override;
  bool fail(const JobLease& lease, const std::string& error, Millis now) override;
  bool release(const JobLease& lease, Millis now) override;

  // Jobs this unit of work created, so the Store can wake the runner once
  // it commits.
  int created() const { return created_; }

 private:
  sql::Connection& db_;
  // Grows only when the insert returned a row, never when a dedupe key matched an existing job.
  // The count lasts as long as this repository.
  int created_ = 0;
};

}  // namespace velmora

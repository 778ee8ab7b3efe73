/*
 * Keeps background jobs in the jobs table. enqueue validates a job and inserts it as queued, or
 * answers the existing row when the kind and dedupe key collide. claimNext picks the due job that
 * comes first and moves it to running with a lease and one more attempt. Each later record is an
 * UPDATE guarded by kHeldByLease, so it lands only while the row keeps the same owner and attempt,
 * and RETURNING id tells whether it did.
 */
#include "storage/jobs/sql_job_repo.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "util/crypto.h"

namespace velmora {

namespace {

constexpr const char* kColumns =
    "id, kind, payload, org_id, state, attempts, max_attempts, run_after, lease_owner, lease_until, last_error, "
    "dedupe_key, created_at, updated_at, finished_at";

// What identifies one claim in a WHERE clause: the three lease parameters follow.
constexpr const char* kHeldByLease = " WHERE id = ? AND state = 'running' AND lease_owner = ? AND attempts = ?";

// Queued and past its run-after, or running on a lapsed lease; ?1 is the time.
constexpr const char* kDue =
    "((state = 'queued' AND run_after <= ?1) OR (state = 'running' AND lease_until <= ?1))";

// Any other text, 'queued' included, maps to Queued.
JobState stateFromName(const std::string& name) {
  if (name == "running") return JobState::Running;
  if (name == "done") return JobState::Done;
  if (name == "failed") return JobState::Failed;
  return JobState::Queued;
}

Job readJob(const sql::Statement& q) {
  Job j;
  j.id = q.text(0);
  j.kind = q.text(1);
  j.payload = q.text(2);
  j.orgId = q.optText(3);
  j.state = stateFromName(q.text(4));
  j.attempts = static_cast<int>(q.integer(5));
  j.maxAttempts = static_cast<int>(q.integer(6));
  j.runAfter = q.integer(7);
  j.leaseOwner = q.optText(8);
  j.leaseUntil = q.optInt(9);
  j.lastError = q.optText(10);
  j.dedupeKey = q.optText(11);
  j.createdAt = q.integer(12);
  j.updatedAt = q.integer(13);
  j.finishedAt = q.optInt(14);
  return j;
}

// Keeps a runaway error text (a whole response body, say) from bloating the row.
std::string boundedError(const std::string& error) {
  constexpr std::size_t kMax = 2000;
  if (error.size() <= kMax) return error;
  // The cut moves back while the byte at cut is a UTF-8 continuation byte, so it lands on a
  // character's first byte and that character is left out. Example: a three-byte character
  // starting at byte 1999 gives a cut of 1999, so 1999 bytes are kept, followed by "...".
  std::size_t cut = kMax;
  while (cut > 0 && (static_cast<unsigned char>(error[cut]) & 0xC0) == 0x80) --cut;  // whole UTF-8 characters
  return error.substr(0, cut) + "...";
}

}  // namespace

std::string_view jobStateName(JobState state) {
  switch (state) {
    case JobState::Queued: return "queued";
    case JobState::Running: return "running";
    case JobState::Done: return "done";
    case JobState::Failed: return "failed";
  }
  return "queued";
}

Enqueued SqlJobRepo::enqueue(const NewJob& job, Millis now) {
  if (job.kind.empty()) throw std::invalid_argument("a job needs a kind");
  if (job.maxAttempts < 1) throw std::invalid_argument("a job needs at least one attempt");
  if (!nlohmann::json::accept(job.payload)) throw std::invalid_argument("a job's payload must be JSON");
  const std::string id = newUuid();
  // NULL keys never collide, so jobs without one are all kept.
  auto q = db_.query(
      "INSERT INTO jobs (id, kind, payload, org_id, state, attempts, max_attempts, run_after, dedupe_key, created_at, "
      "updated_at) VALUES (?, ?, ?, ?, 'queued', 0, ?, ?, ?, ?, ?) ON CONFLICT (kind, dedupe_key) DO NOTHING "
      "RETURNING id");
  // run_after defaults to now, so the job is due at once.
  q.bind(id, job.kind, job.payload, job.orgId, job.maxAttempts, job.runAfter.value_or(now), job.dedupeKey, now, now);
  // A returned row means this call created the job and it is counted in created_. No row means ON
  // CONFLICT skipped the insert.
  if (q.step()) {
    ++created_;
    return {id, true};
  }
  // Reached only after a conflict, which needs a non-null dedupe key.
  auto existing = db_.query("SELECT id FROM jobs WHERE kind = ? AND dedupe_key = ?");
  existing.bind(job.kind, job.dedupeKey);
  if (!existing.step()) throw std::logic_error("a job's dedupe key collided with no job");
  return {existing.text(0), false};
}

std::optional<Job> SqlJobRepo::find(const std::string& id) {
  auto q = db_.query(std::string("SELECT ") + kColumns + " FROM jobs WHERE id = ?");
  q.bind(id);
  if (!q.step()) return std::nullopt;
  return readJob(q);
}

bool SqlJobRepo::anyDue(Millis now) {
  auto q = db_.query(std::string("SELECT 1 FROM jobs WHERE ") + kDue + " LIMIT 1");
  q.bind(now);
  return q.step();
}

std::optional<Job> SqlJobRepo::claimNext(const std::string& owner, Millis now, Millis lease) {
  const std::string due = kDue;
  // Orders due jobs by earliest run_after, then by creation time and id, so the pick is fully
  // ordered.
  const std::string pick = "SELECT id, attempts, max_attempts, state FROM jobs WHERE " + due +
                           " ORDER BY run_after, created_at, id LIMIT 1" + db_.skipLockedClause();
  // A candidate can be gone by the time it is updated only where the engine
  // lets another claimer in between (never with the row lock held); the
  // update re-checks, and the next candidate is tried.
  for (int tries = 0; tries < 16; ++tries) {
    // At most 16 candidates are tried per call; if every one is failed or taken meanwhile, the
    // call answers nullopt even when more jobs are due.
    std::string id;
    int attempts = 0, maxAttempts = 0;
    bool lapsed = false;
    {
      auto q = db_.query(pick);
      q.bind(now);
      if (!q.step()) return std::nullopt;
      id = q.text(0);
      attempts = static_cast<int>(q.integer(1));
      maxAttempts = static_cast<int>(q.integer(2));
      lapsed = q.text(3) == "running";
    }
    // Example: with max_attempts 3, a lapsed job already at attempt 3 is marked failed instead of
    // being claimed a fourth time. That UPDATE checks the lapse again, so a row renewed meanwhile
    // is left alone.
    if (lapsed && attempts >= maxAttempts) {
      // Its last attempt's process stopped (or stalled) before recording an
      // end: running it again would exceed what the job allows.
      db_.query("UPDATE jobs SET state = 'failed', lease_until = NULL, last_error = ?, finished_at = ?, "
                "updated_at = ? WHERE id = ? AND state = 'running' AND lease_until <= ?")
          .bind("attempt " + std::to_string(attempts) + " of " + std::to_string(maxAttempts) +
                    " stopped without recording an end (its lease lapsed)",
                now, now, id, now)
          .run();
      continue;
    }
    // The due condition is written out with ?5 because the time is the fifth value bound here. A
    // row that stopped being due after the pick is not updated.
    auto q = db_.query(std::string("UPDATE jobs SET state = 'running', attempts = attempts + 1, lease_owner = ?, "
                                   "lease_until = ?, updated_at = ? WHERE id = ? AND ") +
                       "((state = 'queued' AND run_after <= ?5) OR (state = 'running' AND lease_until <= ?5)) "
                       "RETURNING " + kColumns);
    // Example: now 1,000,000 and lease 30,000 give lease_until 1,030,000.
    q.bind(owner, now + lease, now, id, now);
    if (q.step()) return readJob(q);
  }
  return std::nullopt;
}

bool SqlJobRepo::renew(const JobLease& lease, Millis leaseUntil, Millis now) {
  // Only lease_until moves. The guard checks state, owner and attempt but not the time, so a
  // lapsed lease that nobody has reclaimed can still be renewed.
  auto q = db_.query(std::string("UPDATE jobs SET lease_until = ?, updated_at = ?") + kHeldByLease + " RETURNING id");
  q.bind(leaseUntil, now, lease.jobId, lease.owner, lease.attempt);
  return q.step();
}

bool SqlJobRepo::complete(const JobLease& lease, Millis now) {
  auto q = db_.query(std::string("UPDATE jobs SET state = 'done', lease_until = NULL, finished_at = ?, "
                                 "updated_at = ?") +
                     kHeldByLease + " RETURNING id");
  q.bind(now, now, lease.jobId, lease.owner, lease.attempt);
  return q.step();
}

bool SqlJobRepo::retryLater(const JobLease& lease, Millis runAfter, const std::string& error, Millis now) {
  // Clearing owner and lease makes the row due again at runAfter. attempts is kept, so the next
  // claim counts one more.
  auto q = db_.query(std::string("UPDATE jobs SET state = 'queued', run_after = ?, last_error = ?, lease_owner = NULL, "
                                 "lease_until = NULL, updated_at = ?") +
                     kHeldByLease + " RETURNING id");
  q.bind(runAfter, boundedError(error), now, lease.jobId, lease.owner, lease.attempt);
  return q.step();
}

bool SqlJobRepo::fail(const JobLease& lease, const std::string& error, Millis now) {
  auto q = db_.query(std::string("UPDATE jobs SET state = 'failed', last_error = ?, lease_until = NULL, "
                                 "finished_at = ?, updated_at = ?") +
                     kHeldByLease + " RETURNING id");
  q.bind(boundedError(error), now, now, lease.jobId, lease.owner, lease.attempt);
  return q.step();
}

bool SqlJobRepo::release(const JobLease& lease, Millis now) {
  // attempts - 1 undoes the claim's increment. Example: a job claimed as attempt 2 goes back with
  // attempts 1, and its next claim is attempt 2 again.
  auto q = db_.query(std::string("UPDATE jobs SET state = 'queued', attempts = attempts - 1, run_after = ?, "
                                 "lease_owner = NULL, lease_until = NULL, updated_at = ?") +
                     kHeldByLease + " RETURNING id");
  q.bind(now, now, lease.jobId, lease.owner, lease.attempt);
  return q.step();
}

}  // namespace velmora

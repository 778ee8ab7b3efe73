// Background jobs: the queue's claims, leases and records on the database
// (SQLite, and PostgreSQL with VELMORA_TEST_DB), the retry schedule, and the
// runner's threads. Time is the test's clock: backoffs and leases pass by
// moving it, never by waiting.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "fixture.h"
#include "jobs/registry.h"
#include "jobs/retry.h"
#include "jobs/runner.h"

namespace velmora::testing {
namespace {

using Clock = std::chrono::steady_clock;
// Bound on every wait in these tests, both eventually and Gate::waitStarted; a passing check
// returns as soon as it holds, so the full 20 seconds is spent only when something is already
// wrong.
constexpr auto kDeadline = std::chrono::seconds(20);

// Polls cond until it holds or the deadline passes; answers the last answer.
template <typename F>
bool eventually(F cond) {
  const auto until = Clock::now() + kDeadline;
  while (Clock::now() < until) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Checks once more after the deadline, so a condition that turned true during the last 10 ms
  // sleep does not count as a timeout.
  return cond();
}

TEST(RetrySchedule, DoublesFromTheBaseUpToTheCapWithoutOverflow) {
  // A third of the maximum, so kHuge * 2 still fits in Millis. With base kHuge, attempt 3 would
  // need 4 * kHuge, which does not fit, so that case expects the cap.
  constexpr Millis kHuge = std::numeric_limits<Millis>::max() / 3;
  const struct {
    jobs::RetryPolicy policy;
    int attempt;
    Millis delay;
  } cases[] = {
      {{1000, 60000}, 1, 1000},   {{1000, 60000}, 2, 2000},   {{1000, 60000}, 3, 4000},
      {{1000, 60000}, 6, 32000},  {{1000, 60000}, 7, 60000},  {{1000, 60000}, 500, 60000},
      {{1000, 1500}, 2, 1500},    {{5000, 2000}, 1, 2000},  // a base above the cap is capped too
      {{0, 60000}, 9, 0},         {{kHuge, kHuge * 2}, 3, kHuge * 2},
      {{1, kHuge}, 200, kHuge},
  };
  // The delay doubles per attempt from the base: with base 1000, attempt 6 gives 1000 * 2^5 =
  // 32000, and attempt 7 would give 64000, which is over the 60000 cap, so it gives 60000. Attempt
  // 500 can only give 60000 if the doubling stops at the cap instead of overflowing.
  for (const auto& c : cases)
    EXPECT_EQ(jobs::retryDelay(c.attempt, c.policy), c.delay)
        << "base " << c.policy.base << " cap " << c.policy.cap << " attempt " << c.attempt;

  const jobs::RetryPolicy policy{1000, 60000};
  const struct {
    int attempt, maxAttempts;
    bool giveUp;
    Millis runAfter;
  } steps[] = {{1, 3, false, 101000}, {2, 3, false, 102000}, {3, 3, true, 0}, {1, 1, true, 0}, {4, 3, true, 0}};
  for (const auto& s : steps) {
    // Failure at now = 100000. Attempt 1 of 3 is due again at 100000 + retryDelay(1) = 101000, and
    // attempt 2 at 102000. Attempt 3 of 3, 1 of 1 and 4 of 3 have no attempt left and give up, and
    // then runAfter is not checked.
    const auto next = jobs::afterFailure(s.attempt, s.maxAttempts, 100000, policy);
    EXPECT_EQ(next.giveUp, s.giveUp) << s.attempt << " of " << s.maxAttempts;
    if (!s.giveUp) {
      EXPECT_EQ(next.runAfter, s.runAfter) << s.attempt << " of " << s.maxAttempts;
    }
  }
}

// Builds a NewJob. Unless a test passes more, it has an empty JSON object as payload, five
// attempts and no runAfter, and such a job is claimable at the time it was enqueued.
NewJob newJob(const std::string& kind, const std::string& payload = "{}", int maxAttempts = 5,
              std::optional<Millis> runAfter = std::nullopt) {
  NewJob j;
  j.kind = kind;
  j.payload = payload;
  j.maxAttempts = maxAttempts;
  j.runAfter = runAfter;
  return j;
}

// Each test gets its own database under a fresh temp path. TearDown undoes SetUp in reverse: the
// store, then the database, then the directory.
class JobsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initCrypto();
    dir_ = tempPath("jobs");
    db_ = std::make_unique<TestDatabase>(dir_ + "/service.db");
    store_ = openStore(db_->target(), 4);
  }
  void TearDown() override {
    store_.reset();
    db_.reset();
    std::filesystem::remove_all(dir_);
  }

  std::function<Millis()> clock() {
    // The runner reads the test's clock through this lambda, so moving now_ moves the runner's
    // time too. now_ is atomic because runner threads read it while the test thread writes it.
    return [this] { return now_.load(); };
  }
  Enqueued enqueue(const NewJob& job) {
    Enqueued e;
    // Each enqueue commits in its own write unit, stamped with the current now_.
    store_->write([&](Tx& tx) { e = tx.jobs().enqueue(job, now_); });
    return e;
  }
  Job job(const std::string& id) {
    std::optional<Job> j;
    store_->read([&](Tx& tx) { j = tx.jobs().find(id); });
    // Throws instead of returning empty, so a lookup of a job that does not exist fails the test
    // at once.
    if (!j) throw std::runtime_error("no job " + id);
    return *j;
  }
  std::optional<Job> claim(const std::string& owner, Millis lease = 1000) {
    std::optional<Job> j;
    // Claims in a queue unit at now_. It answers nullopt when no job is both due and free of an
    // unlapsed lease.
    store_->queue([&](Tx& tx) { j = tx.jobs().claimNext(owner, now_, lease); });
    return j;
  }
  template <typename F>
  bool recordWith(F record) {
    bool done = false;
    // done is whatever the repo call answers, and the tests expect false when the lease passed in
    // no longer holds the job.
    store_->queue([&](Tx& tx) { done = record(tx.jobs()); });
    return done;
  }

  std::string dir_;
  std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<Store> store_;
  // A fixed start in milliseconds. It changes only when a test assigns to it.
  std::atomic<Millis> now_{1'800'000'000'000};
};

TEST_F(JobsTest, ClaimsDueJobsInOrderOnceAndRecordsTheirEnd) {
  const Millis t0 = now_;
  const auto first = enqueue(newJob("report", R"({"n":1})"));
  const auto later = enqueue(newJob("report", "{}", 5, t0 + 1000));
  now_ += 1;
  // At t0 + 1, first is due, second is due, and later is not due until t0 + 1000.
  const auto second = enqueue(newJob("report"));

  // The oldest due job goes first. The claim counts attempt 1 and leases until now (t0 + 1) +
  // 5000.
  const auto a = claim("one", 5000);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->id, first.id);
  EXPECT_EQ(a->state, JobState::Running);
  EXPECT_EQ(a->attempts, 1);
  EXPECT_EQ(a->leaseOwner, "one");
  EXPECT_EQ(a->leaseUntil, now_ + 5000);
  EXPECT_EQ(a->payload, R"({"n":1})");
  const auto b = claim("two");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->id, second.id);
  // first and second are running and later is not yet due, so nothing is left to claim.
  EXPECT_FALSE(claim("two")) << "a running job, or one not yet due, was claimed";

  now_ += 10;
  EXPECT_TRUE(recordWith([&](JobRepo& r) { return r.complete(leaseOf(*a), now_); }));
  const Job done = job(first.id);
  EXPECT_EQ(done.state, JobState::Done);
  EXPECT_EQ(done.finishedAt, now_.load());
  EXPECT_EQ(done.leaseOwner, "one") << "who finished it is kept";
  EXPECT_FALSE(done.leaseUntil);
  // The job is already Done, so recording the same lease again is refused.
  EXPECT_FALSE(recordWith([&](JobRepo& r) { return r.complete(leaseOf(*a), now_); })) << "recorded twice";

  // At exactly t0 + 1000 later becomes claimable: a runAfter equal to now counts as due.
  now_ = t0 + 1000;
  const auto c = claim("one");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->id, later.id);
  EXPECT_FALSE(claim("one"));
}

TEST_F(JobsTest, EnqueueCommitsOrRollsBackWithItsUnitOfWorkAndHonoursDedupeKeys) {
  std::string dropped;
  // The id is assigned inside the unit, but the throw rolls the insert back.
  EXPECT_THROW(store_->write([&](Tx& tx) {
    dropped = tx.jobs().enqueue(newJob("export"), now_).id;
    throw std::runtime_error("the request was refused");
  }),
               std::runtime_error);
  ASSERT_FALSE(dropped.empty());
  store_->read([&](Tx& tx) { EXPECT_FALSE(tx.jobs().find(dropped)) << "a refused write left its job"; });
  EXPECT_FALSE(claim("one"));

  NewJob keyed = newJob("deliver", R"({"event":"e1"})");
  keyed.dedupeKey = "event-e1";
  const auto made = enqueue(keyed);
  EXPECT_TRUE(made.created);
  const auto again = enqueue(keyed);
  EXPECT_FALSE(again.created);
  EXPECT_EQ(again.id, made.id);
  NewJob otherKind = keyed;
  otherKind.kind = "sync";
  // The same key under another kind creates a new job.
  EXPECT_TRUE(enqueue(otherKind).created) << "keys are per kind";
  const auto plain1 = enqueue(newJob("deliver")), plain2 = enqueue(newJob("deliver"));
  EXPECT_TRUE(plain1.created && plain2.created);
  EXPECT_NE(plain1.id, plain2.id) << "jobs without a key are never merged";

  // Still one job for the key once it is done: the key names the work, not its turn in the queue.
  while (const auto claimed = claim("one"))
    ASSERT_TRUE(recordWith([&](JobRepo& r) { return r.complete(leaseOf(*claimed), now_); }));
  // The loop above completed every due job, the keyed one included, so the enqueue below meets its
  // key on a Done job.
  ASSERT_EQ(job(made.id).state, JobState::Done);
  const auto afterDone = enqueue(keyed);
  EXPECT_FALSE(afterDone.created);
  EXPECT_EQ(afterDone.id, made.id);
  EXPECT_FALSE(claim("one"));

  const struct {
    const char* what;
    NewJob job;
  } invalid[] = {
      {"no kind", newJob("")}, {"payload not JSON", newJob("x", "{nope")}, {"no attempt", newJob("x", "{}", 0)}};
  for (const auto& c : invalid) {
    // An empty kind, a payload that is not JSON and zero attempts are each refused before anything
    // is written.
    EXPECT_THROW(enqueue(c.job), std::invalid_argument) << c.what;
  }
}

TEST_F(JobsTest, ALapsedLeaseIsClaimedAgainAndTheEarlierClaimCanNoLongerRecord) {
  const Millis t0 = now_;
  const struct {
    const char* what;
    std::function<bool(JobRepo&, const JobLease&, Millis)> record;
  } records[] = {
      {"complete", [](JobRepo& r, const JobLease& l, Millis now) { return r.complete(l, now); }},
      {"retry", [](JobRepo& r, const JobLease& l, Millis now) { return r.retryLater(l, now + 5, "late", now); }},
      {"fail", [](JobRepo& r, const JobLease& l, Millis now) { return r.fail(l, "late", now); }},
      {"renew", [](JobRepo& r, const JobLease& l, Millis now) { return r.renew(l, now + 1000, now); }},
      {"release", [](JobRepo& r, const JobLease& l, Millis now) { return r.release(l, now); }},
  };
  // Each iteration enqueues a new job at t0. Earlier ones are already Done, so claim only finds
  // the new one.
  for (const auto& c : records) {
    for (const bool sameOwner : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (sameOwner ? ", taken over by the same owner" : ", taken over by another"));
      now_ = t0;
      const auto made = enqueue(newJob("export", "{}", 3));
      const auto first = claim("a", 1000);
      ASSERT_TRUE(first);
      ASSERT_EQ(first->id, made.id);
      now_ = t0 + 999;
      // The lease ends at t0 + 1000, and until then no one can take the job.
      EXPECT_FALSE(claim("b", 1000)) << "claimed before the lease lapsed";
      now_ = t0 + 1000;
      const std::string taker = sameOwner ? "a" : "b";
      // Taking the job over counts a second attempt and leases until t0 + 2000.
      const auto second = claim(taker, 1000);
      ASSERT_TRUE(second);
      EXPECT_EQ(second->id, made.id);
      EXPECT_EQ(second->attempts, 2);

      // This is refused even when the taker is "a" again, so a lease is matched on more than its
      // owner's name.
      EXPECT_FALSE(recordWith([&](JobRepo& r) { return c.record(r, leaseOf(*first), now_); }))
          << "the lost lease still recorded";
      const Job held = job(made.id);
      EXPECT_EQ(held.state, JobState::Running);
      EXPECT_EQ(held.leaseOwner, taker);
      EXPECT_EQ(held.attempts, 2);
      EXPECT_EQ(held.leaseUntil, t0 + 2000);
      EXPECT_TRUE(recordWith([&](JobRepo& r) { return r.complete(leaseOf(*second), now_); }));
      EXPECT_EQ(job(made.id).state, JobState::Done);
    }
  }

  // A job whose every allowed attempt lapsed is not run again.
  now_ = t0 + 10000;
  const auto once = enqueue(newJob("export", "{}", 1));
  ASSERT_TRUE(claim("a", 1000));
  now_ += 1000;
  // The only allowed attempt (maxAttempts 1) lapsed at t0 + 11000. This claim finds nothing to run
  // and leaves the job Failed with a "lease lapsed" error.
  EXPECT_FALSE(claim("b", 1000));
  const Job failed = job(once.id);
  EXPECT_EQ(failed.state, JobState::Failed);
  EXPECT_EQ(failed.attempts, 1);
  EXPECT_NE(failed.lastError.value_or("").find("lease lapsed"), std::string::npos) << failed.lastError.value_or("");
}

// A handler that fails while its attempt is at most payload "fail", throwing
// PermanentError when payload "permanent" says so.
void flaky(jobs::JobContext& ctx) {
  // A missing "fail" key reads as 0, so the first attempt returns. With {"fail":2}, attempts 1 and
  // 2 throw "boom 1" and "boom 2", and attempt 3 returns.
  const auto p = ctx.payload();
  if (ctx.job().attempts > p.value("fail", 0)) return;
  const std::string message = "boom " + std::to_string(ctx.job().attempts);
  if (p.value("permanent", false)) throw jobs::PermanentError(message);
  throw std::runtime_error(message);
}

TEST_F(JobsTest, FailedAttemptsRunAgainAfterABackoffUntilTheyGiveUp) {
  jobs::Registry kinds;
  kinds.add("flaky", flaky);
  jobs::RunnerOptions options;
  options.retry = {1000, 1500};
  // Backoff starts at 1000 ms and is capped at 1500: waits of 1000, then 1500 and 1500.
  jobs::Runner runner(*store_, kinds, clock(), options);

  const struct {
    const char* what;
    std::string kind, payload;
    int maxAttempts;
    JobState end;
    int attempts;
    std::vector<Millis> waits;  // between attempts
    std::string lastError;
  } cases[] = {
      {"succeeds at once", "flaky", R"({"fail":0})", 3, JobState::Done, 1, {}, ""},
      {"succeeds on its third attempt", "flaky", R"({"fail":2})", 3, JobState::Done, 3, {1000, 1500}, "boom 2"},
      {"fails every attempt", "flaky", R"({"fail":9})", 4, JobState::Failed, 4, {1000, 1500, 1500}, "boom 4"},
      {"single attempt", "flaky", R"({"fail":9})", 1, JobState::Failed, 1, {}, "boom 1"},
      {"fails for good at once", "flaky", R"({"fail":9,"permanent":true})", 5, JobState::Failed, 1, {}, "boom 1"},
      {"kind nobody handles", "nope", "{}", 5, JobState::Failed, 1, {},
       "no handler for job kind \"nope\" in this Service"},
  };
  // "fails every attempt" waits after attempts 1, 2 and 3 and gives up at 4 with "boom 4". A
  // PermanentError ends the job after one attempt even though five are allowed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto made = enqueue(newJob(c.kind, c.payload, c.maxAttempts));
    std::vector<Millis> waits;
    // Each round runs once, reads the wait the queue set, checks nothing runs 1 ms early, then
    // moves to the due time. Ten rounds bound the loop.
    for (int round = 0; round < 10; ++round) {
      EXPECT_EQ(runner.runDue(), 1u);
      const Job j = job(made.id);
      // Once the job is Done or Failed it no longer returns to Queued, and the loop ends.
      if (j.state != JobState::Queued) break;
      waits.push_back(j.runAfter - now_);
      EXPECT_FALSE(j.leaseOwner);
      now_ = j.runAfter - 1;
      EXPECT_EQ(runner.runDue(), 0u) << "ran before its backoff ended";
      now_ = j.runAfter;
    }
    const Job end = job(made.id);
    EXPECT_EQ(end.state, c.end);
    EXPECT_EQ(end.attempts, c.attempts);
    EXPECT_EQ(waits, c.waits);
    EXPECT_EQ(end.lastError.value_or(""), c.lastError);
    EXPECT_EQ(end.finishedAt.has_value(), true);
  }
}

TEST_F(JobsTest, TwoRunnersOnOneDatabaseNeverRunAJobTwice) {
  // A second store on the same database stands for a second process.
  const auto otherStore = openStore(db_->target(), 4);
  std::mutex m;
  std::map<std::string, int> runs;
  std::set<std::string> running;
  int overlaps = 0;
  jobs::Registry kinds;
  // Under m, the handler counts runs per id and notes an overlap when the id is already in
  // running. The yield widens the window for a second run to land while the first is still inside.
  kinds.add("count", [&](jobs::JobContext& ctx) {
    {
      std::lock_guard lock(m);
      ++runs[ctx.job().id];
      if (!running.insert(ctx.job().id).second) ++overlaps;
    }
    std::this_thread::yield();
    std::lock_guard lock(m);
    running.erase(ctx.job().id);
  });
  constexpr int kJobs = 40;
  std::vector<std::string> ids;
  store_->write([&](Tx& tx) {
    for (int i = 0; i < kJobs; ++i) ids.push_back(tx.jobs().enqueue(newJob("count"), now_).id);
  });

  jobs::RunnerOptions options;
  options.pollPeriod = std::chrono::milliseconds(5);
  options.workers = 3;
  // Both runners have three workers each and poll every 5 ms, so six workers race for the same 40
  // rows.
  jobs::Runner one(*store_, kinds, clock(), options), two(*otherStore, kinds, clock(), options);
  one.start();
  two.start();
  const bool allDone = eventually([&] {
    std::lock_guard lock(m);
    return runs.size() == ids.size();
  });
  // Both runners stop before the checks, so no handler is still touching runs or running while
  // they are read.
  one.stop();
  two.stop();
  ASSERT_TRUE(allDone) << runs.size() << " of " << kJobs << " ran";
  std::lock_guard lock(m);
  EXPECT_EQ(overlaps, 0);
  for (const auto& id : ids) {
    EXPECT_EQ(runs[id], 1) << id;
    const Job j = job(id);
    EXPECT_EQ(j.state, JobState::Done) << id;
    EXPECT_EQ(j.attempts, 1) << id;
  }
}

// A handler the test holds until it lets go; records that it started.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  int started = 0;
  bool open = false;

  // started is raised and announced first, so waitStarted can see the handler is inside. It then
  // waits in 5 ms slices so a stopping runner is noticed. If it was let out by stopping rather
  // than by release, it throws.
  void pass(const jobs::JobContext& ctx) {
    std::unique_lock lock(m);
    ++started;
    cv.notify_all();
    // Short waits so a stopping runner is noticed too.
    while (!open && !ctx.stopping()) cv.wait_for(lock, std::chrono::milliseconds(5));
    if (!open) throw std::runtime_error("stopped while held");
  }
  bool waitStarted(int n) {
    std::unique_lock lock(m);
    // Answers false if fewer than n handlers started within kDeadline.
    return cv.wait_for(lock, kDeadline, [&] { return started >= n; });
  }
  void release() {
    std::lock_guard lock(m);
    open = true;
    cv.notify_all();
  }
};

TEST_F(JobsTest, AnEnqueueWakesTheRunnerAndStoppingGivesBackJobsInHand) {
  Gate gate;
  jobs::Registry kinds;
  kinds.add("held", [&](jobs::JobContext& ctx) { gate.pass(ctx); });
  jobs::RunnerOptions options;
  // With an hour between polls and one worker, the test can tell that a handler starting within
  // the deadline was caused by the enqueue waking the runner.
  options.pollPeriod = std::chrono::hours(1);  // only a wake can make it look
  options.workers = 1;
  jobs::Runner runner(*store_, kinds, clock(), options);
  runner.start();

  const auto first = enqueue(newJob("held"));
  ASSERT_TRUE(gate.waitStarted(1)) << "the enqueue did not wake the runner";
  const auto second = enqueue(newJob("held"));  // waits: the one worker is busy
  gate.release();
  EXPECT_TRUE(gate.waitStarted(2)) << "a freed worker did not take the next job";
  EXPECT_TRUE(eventually([&] {
    return job(first.id).state == JobState::Done && job(second.id).state == JobState::Done;
  }));

  // Stopping while a handler holds a job: the handler sees it, and the job
  // goes back to the queue as it was, for this or another process to run.
  {
    std::lock_guard lock(gate.m);
    gate.open = false;
  }
  const auto third = enqueue(newJob("held"));
  ASSERT_TRUE(gate.waitStarted(3));
  // The held handler sees stopping and throws. The job is then queued again with no lease, and the
  // attempt the claim counted is not kept: attempts reads 0.
  runner.stop();
  const Job back = job(third.id);
  EXPECT_EQ(back.state, JobState::Queued);
  EXPECT_EQ(back.attempts, 0);
  EXPECT_FALSE(back.leaseOwner);
  EXPECT_LE(back.runAfter, now_.load());
}

TEST_F(JobsTest, TheRunnerRenewsTheLeaseOfAJobStillRunning) {
  Gate gate;
  jobs::Registry kinds;
  kinds.add("held", [&](jobs::JobContext& ctx) { gate.pass(ctx); });
  jobs::RunnerOptions options;
  options.pollPeriod = std::chrono::milliseconds(5);
  options.lease = 1000;
  jobs::Runner runner(*store_, kinds, clock(), options);
  runner.start();
  const Millis t0 = now_;
  const auto made = enqueue(newJob("held"));
  ASSERT_TRUE(gate.waitStarted(1));
  // A claim at t0 leases until t0 + lease = t0 + 1000.
  EXPECT_EQ(job(made.id).leaseUntil, t0 + 1000);

  now_ = t0 + 600;  // past half the lease
  // A renewal at t0 + 600 extends the lease to t0 + 600 + 1000 = t0 + 1600.
  EXPECT_TRUE(eventually([&] { return job(made.id).leaseUntil == t0 + 1600; })) << *job(made.id).leaseUntil;
  now_ = t0 + 1000;
  // At t0 + 1000 the original lease would have lapsed, but the renewed one runs to t0 + 1600.
  EXPECT_FALSE(claim("other")) << "a renewed lease was taken over";
  gate.release();
  EXPECT_TRUE(eventually([&] { return job(made.id).state == JobState::Done; }));
  // Renewing does not count as another attempt.
  EXPECT_EQ(job(made.id).attempts, 1);
}

}  // namespace
}  // namespace velmora::testing

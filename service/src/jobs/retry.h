#pragma once
// When a failed attempt runs again: exponential backoff from a base delay,
// capped, until the job's attempts are used up. Pure, so the schedule is
// tested as a table.
#include "util/dates.h"

namespace velmora::jobs {

struct RetryPolicy {
  Millis base = 10 * 1000;        // the wait after the first failure
  Millis cap = 60 * 60 * 1000;    // no wait is longer than this
};

// The wait after failed attempt number `attempt` (from 1): base, 2 x base,
// 4 x base, ... never above the cap (nor overflowing on its way there).
Millis retryDelay(int attempt, const RetryPolicy& policy);

struct AfterFailure {
  bool giveUp = false;  // the job is failed for good
  Millis runAfter = 0;  // otherwise: when it may run again
};

// What follows failed attempt `attempt` of a job allowed `maxAttempts`.
AfterFailure afterFailure(int attempt, int maxAttempts, Millis now, const RetryPolicy& policy);

}  // namespace velmora::jobs

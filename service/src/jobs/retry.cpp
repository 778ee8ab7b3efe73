/*
 * Computes the capped exponential wait between attempts and whether a failed job is finished for
 * good.
 */
#include "jobs/retry.h"

#include <algorithm>

namespace velmora::jobs {

Millis retryDelay(int attempt, const RetryPolicy& policy) {
  const Millis base = std::max<Millis>(policy.base, 0);
  const Millis cap = std::max<Millis>(policy.cap, 0);
  Millis delay = std::min(base, cap);
  // With base 10 s and cap 1 h, attempt 3 waits 40 s. Doubling happens only at or below half the
  // cap, so the delay never passes the cap or overflows.
  for (int i = 1; i < attempt && delay < cap; ++i) delay = delay > cap / 2 ? cap : delay * 2;
  return delay;
}

AfterFailure afterFailure(int attempt, int maxAttempts, Millis now, const RetryPolicy& policy) {
  if (attempt >= maxAttempts) return {true, 0};
  return {false, now + retryDelay(attempt, policy)};
}

}  // namespace velmora::jobs

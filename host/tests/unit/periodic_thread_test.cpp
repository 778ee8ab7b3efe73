/*
 * Tests PeriodicThread, which calls its callback at the given period on a named thread and stops
 * when destroyed.
 */
#include "lib/run/periodic_thread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace orvane_desktop_lib::startup {
namespace {

using namespace std::chrono_literals;

TEST(PeriodicThread, TicksEveryPeriod) {
  std::atomic<int> ticks{0};
  {
    PeriodicThread thread("test-ticker", 5ms, [&] { ++ticks; });
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (ticks.load() < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_GE(ticks.load(), 3);
  }
}

TEST(PeriodicThread, StopsWithoutWaitingOutALongPeriod) {
  std::atomic<int> ticks{0};
  { PeriodicThread thread("test-idle", std::chrono::hours(1), [&] { ++ticks; }); }
  EXPECT_EQ(ticks.load(), 0);
}

}  // namespace
}  // namespace orvane_desktop_lib::startup

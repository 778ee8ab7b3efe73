#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <stop_token>
#include <thread>
#include <utility>

namespace orvane_desktop_lib::startup {

// A plain background thread that runs `tick` once per period, the first time
// one period after it starts. Destroying it wakes and joins the thread at
// once, so shutting down never waits out a period.
class PeriodicThread {
 public:
  // `name` (at most 15 characters) shows in the system's thread lists.
  PeriodicThread(const char* name, std::chrono::milliseconds period, std::function<void()> tick)
      : thread_([this, name, period, tick = std::move(tick)](std::stop_token stop) {
          pthread_setname_np(pthread_self(), name);
          std::mutex lock;
          std::unique_lock<std::mutex> held(lock);
          while (!stop.stop_requested()) {
            // Returns early only when stopped: the predicate never holds.
            wake_.wait_for(held, stop, period, [] { return false; });
            if (stop.stop_requested()) break;
            tick();
          }
        }) {}

  ~PeriodicThread() {
    thread_.request_stop();
    thread_.join();
  }
  PeriodicThread(const PeriodicThread&) = delete;
  PeriodicThread& operator=(const PeriodicThread&) = delete;

 private:
  std::condition_variable_any wake_;
  std::jthread thread_;
};

}  // namespace orvane_desktop_lib::startup

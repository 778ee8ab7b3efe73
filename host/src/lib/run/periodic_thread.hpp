#pragma once

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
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
      : thread_([this, name, period, tick = std::move(tick)] {
          pthread_setname_np(pthread_self(), name);
          std::unique_lock<std::mutex> held(lock_);
          auto next = std::chrono::steady_clock::now() + period;
          while (!stopping_) {
            if (wake_.wait_until(held, next, [this] { return stopping_; })) break;
            held.unlock();
            tick();
            held.lock();
            // Fixed steps: the tick's own duration does not make the period drift.
            next += period;
            auto now = std::chrono::steady_clock::now();
            if (next < now) next = now + period;
          }
        }) {}

  ~PeriodicThread() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  PeriodicThread(const PeriodicThread&) = delete;
  PeriodicThread& operator=(const PeriodicThread&) = delete;

 private:
  std::mutex lock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;  // last: starts once the members above exist
};

}  // namespace orvane_desktop_lib::startup

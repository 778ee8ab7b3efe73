#pragma once

// One-shot HTTP servers on 127.0.0.1 that hand a sign-in callback back to the
// program: each answers the first request it gets with a short page, reports
// the request's code or error, and closes.

#include "lib/auth_deeplink/callback.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

namespace orvane_desktop_lib::auth_deeplink {

inline constexpr std::string_view kLoopbackPage =
    "<html><body>You can close this window and return to Velmora Time.</body></html>";

struct LoopbackLimits {
  // A pending sign-in is worthless after ten minutes; a server nobody called
  // by then gives its port back instead of holding it until the program ends.
  std::chrono::milliseconds lifetime{600'000};
  // A connection that sends no request line this long is dropped, and the
  // server goes on waiting for the real callback.
  std::chrono::milliseconds request_line_wait{10'000};
};

class LoopbackServers {
 public:
  using Sink = std::function<void(const SignInCallback&)>;

  explicit LoopbackServers(Sink sink, LoopbackLimits limits = {});
  // Wakes every server still waiting and joins its thread.
  ~LoopbackServers();
  LoopbackServers(const LoopbackServers&) = delete;
  LoopbackServers& operator=(const LoopbackServers&) = delete;

  // Binds a new server on 127.0.0.1 with a port the system chooses and
  // starts its thread. Answers the port, or the error text of the failure.
  std::variant<std::uint16_t, std::string> start();

  // Servers whose thread has not ended yet.
  std::size_t waiting() const;

 private:
  struct Attempt {
    std::thread thread;
    std::atomic<bool> ended{false};
  };
  void serve(int listener, Attempt& attempt) const;
  void join_ended();

  Sink sink_;
  LoopbackLimits limits_;
  int stop_read_ = -1;
  int stop_write_ = -1;
  mutable std::mutex lock_;
  std::list<std::unique_ptr<Attempt>> attempts_;
};

}  // namespace orvane_desktop_lib::auth_deeplink

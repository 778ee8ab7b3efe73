#include "lib/auth_deeplink/loopback_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orvane_desktop_lib::auth_deeplink {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The request line is all the server reads; a longer one is not a callback.
constexpr std::size_t kMaxRequestLine = 16 * 1024;

// poll takes an int; clamping to 60 s means a ten-minute lifetime just takes several rounds of the
// loop in wait_for, and a past deadline gives 0.
int remaining_ms(SteadyClock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

enum class Wait { ready, stopped, timed_out, failed };

// Waits until `fd` is ready for `events`, the stop pipe is readable or the
// deadline passes.
Wait wait_for(int fd, short events, int stop_fd, SteadyClock::time_point deadline) {
  // A poll that times out returns 0 with no revents, so the loop comes round and the deadline
  // check ends it; EINTR retries.
  while (true) {
    if (SteadyClock::now() >= deadline) return Wait::timed_out;
    pollfd fds[2] = {{fd, events, 0}, {stop_fd, POLLIN, 0}};
    int ready = ::poll(fds, 2, remaining_ms(deadline));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return Wait::failed;
    }
    // The stop pipe wins over a ready socket, so once the destructor has written its byte no
    // further read, send or accept starts.
    if (fds[1].revents != 0) return Wait::stopped;
    // POLLHUP is not a failure here: it falls through as ready, so the next recv sees the end of
    // the stream.
    if (fds[0].revents & (POLLERR | POLLNVAL)) return Wait::failed;
    if (fds[0].revents != 0) return Wait::ready;
  }
}

// Reads the request head (up to its blank line) and answers its first line;
// nothing when the peer closes or stalls before a whole line, or the line is
// too long to be a callback.
std::optional<std::string> read_request_line(int connection, int stop_fd, SteadyClock::time_point deadline) {
  std::string received;
  char buffer[2048];
  // The cap is checked before each read, so `received` can pass it by at most one buffer; at the
  // cap a first line already received is still answered.
  while (received.size() < kMaxRequestLine) {
    bool have_line = received.find('\n') != std::string::npos;
    // A blank line ends the request head, with CRLF or bare LF endings.
    if (received.find("\r\n\r\n") != std::string::npos || received.find("\n\n") != std::string::npos) break;
    if (wait_for(connection, POLLIN, stop_fd, deadline) != Wait::ready) {
      // A stall, stop or error after a whole first line has arrived still answers that line.
      if (have_line) break;
      return std::nullopt;
    }
    ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (have_line) break;
      return std::nullopt;
    }
    received.append(buffer, static_cast<std::size_t>(got));
  }
  std::size_t end = received.find('\n');
  if (end == std::string::npos) return std::nullopt;
  // The '\n' is cut off, but a '\r' before it stays in the line.
  return received.substr(0, end);
}

// Reads what the peer still sends until it closes, so closing our end does
// not reset the connection before the page has been read.
void drain(int connection, int stop_fd, SteadyClock::time_point deadline) {
  char buffer[2048];
  // Ends on stop, stall, error or the peer's close, whichever comes first.
  while (wait_for(connection, POLLIN, stop_fd, deadline) == Wait::ready) {
    ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
  }
}

void send_all(int connection, std::string_view data, int stop_fd, SteadyClock::time_point deadline) {
  while (!data.empty()) {
    if (wait_for(connection, POLLOUT, stop_fd, deadline) != Wait::ready) return;
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE that
    // would end the process.
    ssize_t sent = ::send(connection, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return;
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
}

std::string page_response() {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(kLoopbackPage.size()) +
         "\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n" + std::string(kLoopbackPage);
}

std::string error_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

// If pipe2 fails both ends stay -1 and start refuses to run; the non-blocking write end keeps the
// destructor's write from ever blocking.
LoopbackServers::LoopbackServers(Sink sink, LoopbackLimits limits) : sink_(std::move(sink)), limits_(limits) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    stop_read_ = fds[0];
    stop_write_ = fds[1];
  }
}

LoopbackServers::~LoopbackServers() {
  // One byte left unread makes the pipe readable for every waiting server.
  if (stop_write_ >= 0) {
    // The byte is never read, so the pipe stays readable for every thread, including one that
    // polls later.
    char byte = 1;
    [[maybe_unused]] ssize_t ignored = ::write(stop_write_, &byte, 1);
  }
  // The list is taken out under the lock and joined outside it, so waiting() is not held up by the
  // joins.
  std::list<std::unique_ptr<Attempt>> attempts;
  {
    std::lock_guard<std::mutex> guard(lock_);
    attempts.swap(attempts_);
  }
  for (auto& attempt : attempts) {
    if (attempt->thread.joinable()) attempt->thread.join();
  }
  if (stop_read_ >= 0) ::close(stop_read_);
  if (stop_write_ >= 0) ::close(stop_write_);
}

std::variant<std::uint16_t, std::string> LoopbackServers::start() {
  if (stop_read_ < 0) return std::string("loopback server: no wake-up pipe");
  // Reaps finished threads first, so attempts_ does not grow with every sign-in.
  join_ended();
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return error_text("could not create the loopback server");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 4) != 0) {
    // The error text is built before close so close cannot change errno first.
    std::string text = error_text("could not bind the loopback server to 127.0.0.1:0");
    ::close(listener);
    return text;
  }
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  if (::getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &length) != 0 || bound.sin_family != AF_INET ||
      bound.sin_port == 0) {
    ::close(listener);
    return std::string("loopback server has no IP port");
  }
  std::uint16_t port = ntohs(bound.sin_port);

  std::lock_guard<std::mutex> guard(lock_);
  // Each Attempt lives behind a unique_ptr, so the reference the thread holds stays valid while
  // the list changes. The lock is held across the thread's creation, so join_ended cannot move an
  // attempt out before `thread` is assigned, even if serve ends at once.
  auto& attempt = *attempts_.emplace_back(std::make_unique<Attempt>());
  attempt.thread = std::thread([this, listener, &attempt] { serve(listener, attempt); });
  return port;
}

// An ended attempt still in the list is not counted.
std::size_t LoopbackServers::waiting() const {
  std::lock_guard<std::mutex> guard(lock_);
  return static_cast<std::size_t>(
      std::count_if(attempts_.begin(), attempts_.end(), [](const auto& attempt) { return !attempt->ended.load(); }));
}

void LoopbackServers::join_ended() {
  std::list<std::unique_ptr<Attempt>> ended;
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto it = attempts_.begin(); it != attempts_.end();) {
      if ((*it)->ended.load()) {
        ended.push_back(std::move(*it));
        it = attempts_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Each of these has set `ended` as its last step, so these joins wait only for the thread to
  // return.
  for (auto& attempt : ended) attempt->thread.join();
}

void LoopbackServers::serve(int listener, Attempt& attempt) const {
  // One deadline for the server's whole life; probe connections spend from it.
  auto deadline = SteadyClock::now() + limits_.lifetime;
  while (true) {
    if (wait_for(listener, POLLIN, stop_read_, deadline) != Wait::ready) break;
    int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
      // Transient accept failures retry; any other error ends the server.
      if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN) continue;
      break;
    }
    // A connection's wait for its line never runs past the server's lifetime.
    auto line_deadline = std::min(deadline, SteadyClock::now() + limits_.request_line_wait);
    auto line = read_request_line(connection, stop_read_, line_deadline);
    if (!line) {
      // Not a request (a probe, or a peer that never sends): keep waiting.
      ::close(connection);
      continue;
    }
    // The sink runs on this server's thread. A request with neither code nor error still gets the
    // page and ends the server.
    if (auto callback = callback_from_request_url(request_target(*line))) sink_(*callback);
    // The answer gets a fresh deadline, not one cut short by the lifetime, so a callback near the
    // end still gets its page.
    auto answer_deadline = SteadyClock::now() + limits_.request_line_wait;
    send_all(connection, page_response(), stop_read_, answer_deadline);
    ::shutdown(connection, SHUT_WR);
    drain(connection, stop_read_, answer_deadline);
    ::close(connection);
    break;
  }
  ::close(listener);
  // Set after the listener is closed, so join_ended only reaps a thread with nothing left to do.
  attempt.ended.store(true);
}

}  // namespace orvane_desktop_lib::auth_deeplink

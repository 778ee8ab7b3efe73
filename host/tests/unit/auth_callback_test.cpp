/*
 * Tests sign-in callback handling in two forms: deep links, whose query is decoded as form data,
 * and a one-shot loopback HTTP server that reports values exactly as sent. The parsing cases run
 * both readers on the same URL. The server tests talk to LoopbackServers over real TCP through
 * send_to and poll with wait_until, because the servers answer on their own threads and report
 * callbacks into a mutex-guarded list.
 */
#include "lib/auth_deeplink/auth_deeplink.hpp"
#include "lib/auth_deeplink/callback.hpp"
#include "lib/auth_deeplink/loopback_server.hpp"
#include "platform/fake/fakes.hpp"

#include "call.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orvane_desktop_lib::auth_deeplink {
namespace {

using namespace std::chrono_literals;
using Text = std::optional<std::string>;

// The same URL read the two ways: a deep link decodes its query as form
// data, the loopback server takes values exactly as sent.
struct ReadingCase {
  // Expected code and error for each reader. nullopt means the parameter is absent; an empty
  // string means it is present but empty.
  const char* name;
  const char* url;
  Text deep_code, deep_error;
  Text raw_code, raw_error;
};

TEST(CallbackReading, DeepLinksDecodeFormDataWhileLoopbackURLsKeepRawValues) {
  // Tracing the first row: the deep reader takes the first code and decodes %20, giving "a b",
  // while the raw reader gives "a%20b". A name with no "=" reads as empty for deep links but
  // absent for raw, and only the deep reader cuts the fragment.
  const ReadingCase cases[] = {
      {"two codes: the first wins", "velmoratime://auth/callback?code=a%20b&code=c", "a b", std::nullopt, "a%20b",
       std::nullopt},
      {"plus sign after a state pair", "/cb?state=xyz&error=a+b", std::nullopt, "a b", std::nullopt, "a+b"},
      {"a piece without \"=\"", "/cb?code", "", std::nullopt, std::nullopt, std::nullopt},
      {"fragment", "velmoratime://auth/callback?code=abc#frag", "abc", std::nullopt, "abc#frag", std::nullopt},
      {"no query at all", "velmoratime://auth/callback", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"names are case-sensitive", "/cb?CODE=x&Error=y", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"a longer name is another name", "/cb?codex=1&code=2", "2", std::nullopt, "2", std::nullopt},
      {"empty pieces and a value holding \"=\"", "/cb?&&error=a=b&code=", "", "a=b", "", "a=b"},
      {"a malformed escape stays as written", "/cb?code=100%zz%4", "100%zz%4", std::nullopt, "100%zz%4",
       std::nullopt},
      {"only the first \"?\" starts the query", "/cb?x=1?code=2&code=3", "3", std::nullopt, "3", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(extract_param(c.url, "code"), c.raw_code);
    EXPECT_EQ(extract_param(c.url, "error"), c.raw_error);
    auto deep = callback_from_deep_link(c.url);
    EXPECT_EQ(deep ? deep->code : std::nullopt, c.deep_code);
    EXPECT_EQ(deep ? deep->error : std::nullopt, c.deep_error);
    // A deep link yields a callback only when it carries a code or an error; other parameters,
    // such as state, do not count.
    EXPECT_EQ(deep.has_value(), c.deep_code || c.deep_error);
    auto raw = callback_from_request_url(c.url);
    EXPECT_EQ(raw.has_value(), c.raw_code || c.raw_error);
  }
}

TEST(CallbackReading, PayloadsAreAlwaysValidJsonText) {
  EXPECT_EQ(callback_payload({"abc", std::nullopt}), (nlohmann::json{{"code", "abc"}, {"error", nullptr}}));
  // A decoded byte that is not UTF-8 would make the event unsendable.
  auto mended = callback_from_deep_link("velmoratime://x?error=%FF%C3%A9");
  ASSERT_TRUE(mended);
  EXPECT_EQ(callback_payload(*mended)["error"], "\xEF\xBF\xBD\xC3\xA9");
  // nlohmann::json's dump() throws on invalid UTF-8, so overlong and surrogate encodings must be
  // mended before they reach the payload.
  EXPECT_NO_THROW((void)callback_payload({std::string("\xC0\x80", 2), "\xED\xA0\x80"}).dump());
}

TEST(CallbackReading, RequestTargetsComeFromTheRequestLine) {
  // The target is the text between the first and second spaces, so the trailing "\r" after the
  // version never reaches it. A line with no space gives an empty target.
  EXPECT_EQ(request_target("GET /cb?code=x HTTP/1.1\r"), "/cb?code=x");
  EXPECT_EQ(request_target("POST http://127.0.0.1:9/cb?error=y HTTP/1.0"), "http://127.0.0.1:9/cb?error=y");
  EXPECT_EQ(request_target("GET"), "");
  EXPECT_EQ(request_target(""), "");
}

TEST(DeepLinkReceiver, EveryLaunchsLinksReachAllWindowsAndLinksWithoutACallbackSendNothing) {
  platform::fake::FakeWindowShell shell;
  platform::fake::FakeEvents events;
  startup::LaunchHandler launches{shell};
  register_receiver(launches, events);

  // %2B decodes to a literal plus, unlike a raw +, which form decoding turns into a space.
  launches.on_launch({"velmoratime://auth/callback?code=first%2Bone"});
  // One launch may carry several URLs. The one with only state sends nothing, so the two launches
  // produce exactly two events.
  launches.on_launch({"velmoratime://auth/callback?state=1", "velmoratime://auth/callback?error=webmail"});

  ASSERT_EQ(events.sent.size(), 2u);
  EXPECT_EQ(events.sent[0].target, platform::EventTarget::all_windows);
  EXPECT_EQ(events.sent[0].event, "native-auth-callback");
  EXPECT_EQ(events.sent[0].payload, (nlohmann::json{{"code", "first+one"}, {"error", nullptr}}));
  EXPECT_EQ(events.sent[1].payload, (nlohmann::json{{"code", nullptr}, {"error", "webmail"}}));
}

// A plain TCP client, so the test sees exactly what goes over the wire.
struct Exchange {
  bool connected = false;
  std::string answer;
};

// MSG_NOSIGNAL keeps a peer that has already closed from raising SIGPIPE in the test process.
// Reading goes on until the server closes or 10 seconds pass with no data, so answer holds
// everything the server sent.
Exchange send_to(std::uint16_t port, const std::string& request, bool close_without_sending = false) {
  Exchange result;
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  result.connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (result.connected && !close_without_sending) {
    [[maybe_unused]] ssize_t sent = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[1024];
    pollfd wait{fd, POLLIN, 0};
    while (::poll(&wait, 1, 10'000) > 0) {
      ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      result.answer.append(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  return result;
}

// The condition is checked before the deadline, so one that is already true returns at once;
// otherwise it is polled every 10 ms.
bool wait_until(std::chrono::milliseconds timeout, const std::function<bool()>& condition) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

class Loopback : public testing::Test {
 protected:
  std::uint16_t start() {
    auto started = servers->start();
    EXPECT_TRUE(std::holds_alternative<std::uint16_t>(started));
    // A failed start records a test failure and yields port 0.
    return std::holds_alternative<std::uint16_t>(started) ? std::get<std::uint16_t>(started) : 0;
  }
  // Returns a copy under the lock because callbacks are appended from the servers' threads.
  std::vector<SignInCallback> heard() {
    std::lock_guard<std::mutex> guard(lock);
    return callbacks;
  }

  // Field order matters: lock, callbacks and limits are initialised before servers = make() uses
  // them. servers is destroyed first, so its threads stop before the mutex and list they write to
  // go away.
  std::mutex lock;
  std::vector<SignInCallback> callbacks;
  LoopbackLimits limits;
  std::unique_ptr<LoopbackServers> servers = make();
  std::unique_ptr<LoopbackServers> make() {
    return std::make_unique<LoopbackServers>(
        [this](const SignInCallback& callback) {
          std::lock_guard<std::mutex> guard(lock);
          callbacks.push_back(callback);
        },
        limits);
  }
};

// Content-Length 79 is the body's byte count: 12 for the opening tags, 53 for the sentence and 14
// for the closing tags.
const std::string kPageAnswer =
    "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 79\r\nConnection: close\r\n"
    "Cache-Control: no-store\r\n\r\n<html><body>You can close this window and return to Velmora Time.</body></html>";

TEST_F(Loopback, AnswersTheFirstRequestWithThePageReportsItsRawValuesAndCloses) {
  std::uint16_t port = start();
  ASSERT_NE(port, 0);

  auto first = send_to(port, "GET /callback?state=s1&error=a+b&code=x%20y HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_EQ(first.answer, kPageAnswer);
  // The raw reader keeps + and %20 as sent, and the state pair is not part of the callback.
  EXPECT_EQ(heard(), (std::vector<SignInCallback>{{"x%20y", "a+b"}}));

  // One request only: the port is closed once it has been answered.
  EXPECT_TRUE(wait_until(10s, [&] { return servers->waiting() == 0; }));
  // The failed connect shows that the listening socket itself is gone, not merely that later
  // requests are ignored.
  EXPECT_FALSE(send_to(port, "GET /callback?code=again HTTP/1.1\r\n\r\n").connected);
  EXPECT_EQ(heard().size(), 1u);
}

TEST_F(Loopback, ARequestWithoutCodeOrErrorStillGetsThePageAndEndsTheServer) {
  std::uint16_t port = start();
  // "code" without "=" counts as absent for the loopback reader, so the page is sent but no
  // callback is reported.
  auto answer = send_to(port, "GET /?code HTTP/1.1\r\n\r\n");
  EXPECT_EQ(answer.answer, kPageAnswer);
  EXPECT_TRUE(wait_until(10s, [&] { return servers->waiting() == 0; }));
  EXPECT_TRUE(heard().empty());
}

TEST_F(Loopback, APeerThatSendsNoRequestDoesNotUseUpTheServer) {
  std::uint16_t port = start();
  // A connection closed without a request does not end the server. The next real request on the
  // same port is still answered, and a POST is read the same way as a GET.
  EXPECT_TRUE(send_to(port, "", /*close_without_sending=*/true).connected);
  auto answer = send_to(port, "POST /done?code=abc HTTP/1.1\r\nContent-Length: 0\r\n\r\n");
  EXPECT_EQ(answer.answer, kPageAnswer);
  EXPECT_EQ(heard(), (std::vector<SignInCallback>{{"abc", std::nullopt}}));
}

TEST_F(Loopback, EachAttemptHasItsOwnPortAndAnAbandonedOneGivesItsPortBack) {
  // servers is rebuilt after shortening the lifetime, because make() passes limits when the
  // servers are constructed.
  limits.lifetime = 300ms;
  servers = make();
  std::uint16_t abandoned = start();
  std::uint16_t other = start();
  // Two starts give two ports. Neither gets a request, so both end once the 300 ms lifetime runs
  // out.
  EXPECT_NE(abandoned, other);
  EXPECT_TRUE(wait_until(10s, [&] { return servers->waiting() == 0; }));
  EXPECT_FALSE(send_to(abandoned, "GET /?code=late HTTP/1.1\r\n\r\n").connected);
  EXPECT_TRUE(heard().empty());
}

TEST_F(Loopback, ClosingTheHostWakesAndJoinsWaitingServers) {
  std::uint16_t port = start();
  servers.reset();  // would hang here if the thread kept waiting
  EXPECT_FALSE(send_to(port, "GET /?code=x HTTP/1.1\r\n\r\n").connected);
}

TEST_F(Loopback, StartLoopbackAnswersThePortOfALiveServer) {
  bridge::CommandTable table;
  register_commands(table, *servers);
  auto answer = test::call(table, "start_loopback");
  ASSERT_TRUE(std::holds_alternative<nlohmann::json>(answer));
  const auto& port = std::get<nlohmann::json>(answer);
  ASSERT_TRUE(port.is_number_unsigned());
  // The port arrives as an unsigned JSON number and is already live when the answer comes back.
  EXPECT_EQ(send_to(port.get<std::uint16_t>(), "GET /?error=denied HTTP/1.1\r\n\r\n").answer, kPageAnswer);
  EXPECT_EQ(heard(), (std::vector<SignInCallback>{{std::nullopt, "denied"}}));
}

}  // namespace
}  // namespace orvane_desktop_lib::auth_deeplink

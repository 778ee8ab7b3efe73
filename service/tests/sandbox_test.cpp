// The sandbox convention: which sandboxes start, the shared /_sandbox/
// controls, and sandboxes served over real HTTP with state of their own.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "echo_sandbox.h"
#include "sandbox/host.h"
#include "sandbox/plan.h"

namespace velmora::sandbox {
namespace {

using nlohmann::json;

// Registers two kind names against the same factory, so each host test runs two sandboxes of the
// same code under different names.
Registry echoKinds() {
  Registry kinds;
  kinds.add("echo", testing::makeEchoSandbox);
  kinds.add("mirror", testing::makeEchoSandbox);
  return kinds;
}

TEST(SandboxPlan, GivenOnesThenWithDemoEveryOtherKindOnAFreeLoopbackPort) {
  const auto kinds = echoKinds();
  // A non-default loopback address and fixed port, to show a given entry is kept as written.
  const SandboxAddress echoFixed{"echo", "127.0.0.2", 9100};
  const struct {
    const char* what;
    std::vector<SandboxAddress> given;
    bool demo;
    std::vector<SandboxAddress> expected;
  } cases[] = {
      {"nothing asked", {}, false, {}},
      {"only what is given", {echoFixed}, false, {echoFixed}},
      {"demo starts every kind", {}, true, {{"echo", "127.0.0.1", 0}, {"mirror", "127.0.0.1", 0}}},
      {"demo keeps a given address", {echoFixed}, true, {echoFixed, {"mirror", "127.0.0.1", 0}}},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto plan = planSandboxes(c.given, c.demo, kinds, error);
    ASSERT_TRUE(plan) << c.what << ": " << error;
    EXPECT_EQ(*plan, c.expected) << c.what;
  }

  std::string error;
  // An unknown kind fails the plan, and the error lists the registered names.
  EXPECT_FALSE(planSandboxes({{"xero", "127.0.0.1", 0}}, true, kinds, error));
  EXPECT_EQ(error, "--sandbox: no sandbox is called \"xero\" (known: echo, mirror)");
  // With an empty registry, the error says the build has none instead of listing names.
  EXPECT_FALSE(planSandboxes({{"xero", "127.0.0.1", 0}}, false, Registry{}, error));
  EXPECT_NE(error.find("this build has none"), std::string::npos) << error;
  Registry twice = echoKinds();
  // Adding a name that is already registered throws instead of replacing the factory.
  EXPECT_THROW(twice.add("echo", testing::makeEchoSandbox), std::logic_error);
}

TEST(SandboxControls, SharedControlsComeFirstThenTheKindsOwnThenItsApi) {
  // Calls go through dispatch directly with no socket, so the base URL's port is never contacted.
  auto echo = testing::makeEchoSandbox({"echo", "http://127.0.0.1:1", false});
  const auto call = [&](const std::string& method, const std::string& path) {
    http::Request req;
    req.method = method;
    req.path = path;
    return dispatch("echo", *echo, req);
  };
  EXPECT_EQ(json::parse(call("GET", "/api/v2/things").body)["requests"], 1);
  // The plural /_sandboxes/ path is not a control: it reaches the kind's own API and raises the
  // count to 2.
  EXPECT_EQ(json::parse(call("POST", "/_sandboxes/reset").body)["requests"], 2) << "only /_sandbox/ is reserved";

  const auto health = call("GET", "/_sandbox/health");
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(json::parse(health.body), json({{"sandbox", "echo"}, {"status", "ok"}}));
  // Reset needs POST; GET gets 405 and leaves the count alone.
  EXPECT_EQ(call("GET", "/_sandbox/reset").status, 405) << "a followed link must not reset";
  // Still 2, so control calls such as health and the refused reset are not counted as requests.
  EXPECT_EQ(json::parse(call("GET", "/_sandbox/requests").body)["requests"], 2);
  EXPECT_EQ(call("POST", "/_sandbox/reset").status, 200);
  EXPECT_EQ(json::parse(call("GET", "/_sandbox/requests").body)["requests"], 0);
  // An unknown path under /_sandbox/ answers 404 and does not fall through to the kind's API.
  EXPECT_EQ(call("GET", "/_sandbox/nothing-here").status, 404);
}

TEST(SandboxHost, ServesEachSandboxOnItsOwnPortWithItsOwnState) {
  const auto kinds = echoKinds();
  std::ostringstream log;
  std::map<std::string, std::string> urls;
  {
    SandboxHost host(kinds, {{"echo", "127.0.0.1", 0}, {"mirror", "127.0.0.1", 0}}, true, false, log);
    urls = host.urls();
    ASSERT_EQ(urls.size(), 2u);
    std::map<std::string, int> ports;
    // Captures the kind name, the full URL and the port from each announce line in the log.
    const std::regex line("sandbox ([a-z]+) listening on (http://127\\.0\\.0\\.1:([0-9]+))\n");
    const std::string text = log.str();
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
      EXPECT_EQ(urls[(*it)[1]], (*it)[2]) << "the logged address is the one the Service is told";
      ports[(*it)[1]] = std::stoi((*it)[3]);
    }
    ASSERT_EQ(ports.size(), 2u) << text;
    EXPECT_NE(ports["echo"], ports["mirror"]);

    httplib::Client echo("127.0.0.1", ports["echo"]);
    httplib::Client mirror("127.0.0.1", ports["mirror"]);
    for (auto* client : {&echo, &mirror}) client->set_connection_timeout(10);
    auto health = mirror.Get("/_sandbox/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(json::parse(health->body)["sandbox"], "mirror");

    // The POST counts as request 1 and the GET as request 2, both on the echo sandbox only.
    ASSERT_TRUE(echo.Post("/connect", "hello", "text/plain"));
    auto second = echo.Get("/connect");
    ASSERT_TRUE(second);
    const auto body = json::parse(second->body);
    EXPECT_EQ(body["requests"], 2);
    EXPECT_EQ(body["base_url"], urls["echo"]);
    EXPECT_EQ(body["demo"], true);
    // Mirror's counter must still be 0 after echo's two requests, because each sandbox keeps its
    // own count.
    EXPECT_EQ(json::parse(mirror.Get("/_sandbox/requests")->body)["requests"], 0) << "state is shared between sandboxes";

    ASSERT_TRUE(echo.Post("/_sandbox/reset"));
    EXPECT_EQ(json::parse(echo.Get("/_sandbox/requests")->body)["requests"], 0);
  }
  // Gone with the host: nothing keeps listening after the Service stops.
  httplib::Client after(urls["echo"]);
  after.set_connection_timeout(2);
  EXPECT_FALSE(after.Get("/_sandbox/health"));
}

TEST(SandboxHost, ATakenPortStopsTheStartNamingTheAddress) {
  const auto kinds = echoKinds();
  std::ostringstream log;
  SandboxHost first(kinds, {{"echo", "127.0.0.1", 0}}, false, false, log);
  const auto taken = static_cast<unsigned short>(std::stoi(first.urls().at("echo").substr(17)));
  try {
    // Asks for the port the first host already holds. The constructor must throw, and its message
    // must name the address.
    SandboxHost second(kinds, {{"mirror", "127.0.0.1", taken}}, false, false, log);
    FAIL() << "a second sandbox listened on a taken port";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("127.0.0.1:" + std::to_string(taken)), std::string::npos) << e.what();
  }
  // The failed sandbox must not have been announced in the log.
  EXPECT_EQ(log.str().find("sandbox mirror"), std::string::npos) << "announced a sandbox that never listened";
}

}  // namespace
}  // namespace velmora::sandbox

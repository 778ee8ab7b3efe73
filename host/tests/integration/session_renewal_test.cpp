// The first start of a morning: both windows load the client on an access
// token that expired overnight and each meets 401 on its first calls. The
// refresh token rotates on every renewal and the Service ends the session
// when a used one comes back, so the two windows must renew once between
// them. Every wait has a deadline.

#include "service_signin.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace velmora_test {
namespace {

constexpr const char* kRenewalPath = "/api/auth/native/refresh";

// One request as the Service logged it.
struct Served {
  std::string method;
  std::string path;
  int status = 0;
};

// The requests the Service logged from `offset` of its log on; each line is
// "TIME REMOTE METHOD PATH STATUS BYTES DURATION".
std::vector<Served> served_since(const std::string& log, std::size_t offset) {
  std::vector<Served> served;
  std::istringstream lines(log.substr(std::min(offset, log.size())));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string time, remote;
    Served request;
    if (fields >> time >> remote >> request.method >> request.path >> request.status &&
        request.path.rfind("/api/", 0) == 0) {
      served.push_back(request);
    }
  }
  return served;
}

// Every call the Service refused with 401 was made again later and got
// past the token check: the window that made it is signed in again.
bool every_refused_call_came_back(const std::vector<Served>& served) {
  for (std::size_t i = 0; i < served.size(); ++i) {
    if (served[i].status != 401 || served[i].path == kRenewalPath) continue;
    bool came_back = false;
    for (std::size_t j = i + 1; j < served.size() && !came_back; ++j) {
      came_back = served[j].method == served[i].method && served[j].path == served[i].path && served[j].status != 401;
    }
    if (!came_back) return false;
  }
  return true;
}

// The answers to renewals (not to the browser engine's CORS preflights).
std::vector<int> renewal_statuses(const std::vector<Served>& served) {
  std::vector<int> statuses;
  for (const auto& request : served) {
    if (request.method == "POST" && request.path == kRenewalPath) statuses.push_back(request.status);
  }
  return statuses;
}

class SessionRenewal : public ServiceSignInTest {};

TEST_F(SessionRenewal, BothWindowsStartingOnAnExpiredAccessTokenRenewOnceAndStaySignedIn) {
  ASSERT_NO_FATAL_FAILURE(start_service());
  ASSERT_NO_FATAL_FAILURE(install_desktop_entry());
  std::unique_ptr<Process> host;
  ASSERT_NO_FATAL_FAILURE(launch_program("evening", host));
  ASSERT_NO_FATAL_FAILURE(sign_in(*host));
  // The next start is signed in only once the session is on disk.
  ASSERT_TRUE(wait_until(kStartTimeout, [&] { return !files_holding(data_home(), kDemoMember).empty(); }))
      << "the session never reached the web view's storage";
  host->stop();

  const std::string evening_refresh = keyring_secret("refresh_token");
  ASSERT_FALSE(evening_refresh.empty());
  service->expire_access_tokens();
  ASSERT_TRUE(wait_until(kStepTimeout, [&] { return api("GET", "/auth/me").status == 401; }))
      << "the access token in the keyring still works";

  const std::size_t morning = service->log().size();
  ASSERT_NO_FATAL_FAILURE(launch_program("morning", host));
  auto settled = [&] {
    auto served = served_since(service->log(), morning);
    return !renewal_statuses(served).empty() && every_refused_call_came_back(served);
  };
  ASSERT_TRUE(wait_until(kStartTimeout, settled))
      << "a window stayed signed out; Service log since the start:\n"
      << service->log().substr(morning) << "\nprogram log:\n"
      << host->log();

  auto served = served_since(service->log(), morning);
  EXPECT_EQ(renewal_statuses(served), std::vector<int>{200})
      << "the windows did not share one renewal; Service log:\n" << service->log().substr(morning);

  // The keyring holds one current pair, and the Service still honours it.
  EXPECT_EQ(keyring_items("access_token"), 1u);
  EXPECT_EQ(keyring_items("refresh_token"), 1u);
  const std::string morning_refresh = keyring_secret("refresh_token");
  EXPECT_FALSE(morning_refresh.empty());
  EXPECT_NE(morning_refresh, evening_refresh);
  ApiReply me = api("GET", "/auth/me");
  EXPECT_EQ(me.status, 200) << me.body.dump();
  EXPECT_EQ(me.body.value("email", ""), kDemoMember) << me.body.dump();
}

}  // namespace
}  // namespace velmora_test

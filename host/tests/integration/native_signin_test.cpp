// A whole native sign-in with the real program and the real web client, built
// for a Service this test starts: the test plays the system browser (the
// session's default http handler records the URL the program opens), signs
// in on the Service's development page and hands the "velmoratime:" link back
// through the desktop entry, as a browser does. Every wait has a deadline.

#include "service_signin.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velmora_test {
namespace {

class NativeSignIn : public ServiceSignInTest {};

TEST_F(NativeSignIn, TheBrowsersLinkSignsTheProgramInWithTokensOnlyInTheKeyring) {
  ASSERT_NO_FATAL_FAILURE(start_service());
  ASSERT_NO_FATAL_FAILURE(install_desktop_entry());
  std::unique_ptr<Process> host;
  ASSERT_NO_FATAL_FAILURE(launch_program("host", host));

  std::string start_url;
  ASSERT_NO_FATAL_FAILURE(open_sign_in(*host, start_url));
  ASSERT_EQ(start_url.rfind(kServiceOrigin + "/api/auth/smartsheet/start?region=us&client=desktop&app_challenge=", 0), 0u)
      << start_url;
  std::string link;
  ASSERT_NO_FATAL_FAILURE(sign_in_on_page(start_url, kDemoMember, link));
  std::string code = extract_code(link);

  // What the popover shows while it waits for the browser.
  fs::create_directories(VELMORA_TEST_ARTIFACTS);
  fs::path waiting = fs::path(VELMORA_TEST_ARTIFACTS) / "signin-waiting-popover.png";
  ASSERT_TRUE(wait_until(kStepTimeout, [&] { return shoot(*popover, waiting); })) << "the popover shows nothing drawn";

  ASSERT_NO_FATAL_FAILURE(hand_back(link));
  ASSERT_TRUE(wait_until(kStartTimeout, [&] { return !keyring_secret("refresh_token").empty(); }))
      << "no tokens in the keyring; log:\n" << host->log();
  std::string access = keyring_secret("access_token");
  std::string refresh = keyring_secret("refresh_token");
  EXPECT_FALSE(access.empty());
  EXPECT_NE(access, refresh);

  // The Service knows this device by its name.
  httplib::Client api(kServiceOrigin);
  auto sessions = api.Get("/api/auth/sessions", {{"Authorization", "Bearer " + access}});
  ASSERT_TRUE(sessions && sessions->status == 200) << (sessions ? sessions->body : "no answer");
  auto listed = json::parse(sessions->body).value("sessions", json::array());
  ASSERT_EQ(listed.size(), 1u) << listed.dump();
  EXPECT_EQ(listed[0].value("client", ""), "desktop");
  EXPECT_NE(listed[0].value("deviceName", json()).get<std::string>().find(" · "), std::string::npos) << listed.dump();

  // The popover went on to the Track view, whose calls the Service served.
  EXPECT_TRUE(wait_until(kStartTimeout, [&] {
    return service->log().find("GET /api/favourites 200") != std::string::npos;
  })) << service->log();
  fs::path shot = fs::path(VELMORA_TEST_ARTIFACTS) / "signed-in-popover.png";
  // The view after the card is first a bare "Loading…" line (a few dozen
  // colours), then the Track view with its clock, bars and companion.
  EXPECT_TRUE(wait_until(kStartTimeout, [&] {
    return shoot(*popover, shot) && differs(shot, waiting) && colours(shot) > 300;
  })) << "the popover does not show the Track view; last shot at " << shot;

  // Once the web view has written the session to disk, nothing there (nor in
  // any log) holds a token or the code: only the keyring does.
  EXPECT_TRUE(wait_until(kStartTimeout, [&] { return !files_holding(data_home(), kDemoMember).empty(); }))
      << "the session never reached the web view's storage";
  for (const auto& [name, value] : {std::pair<std::string, std::string>{"access token", access},
                                    {"refresh token", refresh},
                                    {"sign-in code", code}}) {
    EXPECT_EQ(files_holding(home.path(), value), std::vector<std::string>{}) << name << " found on disk";
  }
}

}  // namespace
}  // namespace velmora_test

// The signed-in apps list of My settings: which sessions it shows, in what
// shape, and who may sign one out.
#include <set>

#include "fixture.h"

namespace velmora::testing {
namespace {

// The phone installation id is reused by the manager's Android sign-in, so sessions must be told
// apart by person as well as by installation.
constexpr const char* kMacInstallation = "6f1c2d3e-4a5b-4c6d-8e7f-0a1b2c3d4e5f";
constexpr const char* kPhoneInstallation = "0d9e8f7a-6b5c-4d3e-8f1a-2b3c4d5e6f70";

class SessionsTest : public ServiceTest {
 protected:
  // Signs an app in as a native client does: a random verifier, a sign-in code bound to its
  // challenge and the client name, then an exchange carrying the verifier, installation and device
  // name; on a failed exchange the returned tokens are empty strings.
  Tokens signInApp(const User& user, const std::string& client, const std::string& installation,
                   const json& deviceName) {
    const std::string verifier = randomToken();
    const auto code = signInCode(user.email, proofKeyChallenge(verifier), client);
    auto r = exchange(code, verifier, installation, deviceName);
    EXPECT_EQ(r.status, 200) << r.raw.body;
    return {r.body.value("access_token", ""), r.body.value("refresh_token", "")};
  }

  // A browser sign-in: the form sets the refresh cookie, which renews into an
  // access token.
  std::string signInBrowser(const User& user) {
    auto page = call("GET", "/api/auth/smartsheet/start?region=us");
    auto done = call("POST", "/api/auth/smartsheet/callback",
                     "attempt=" + attemptToken(page.raw.body) + "&email=" + http::percentEncode(user.email), "",
                     {{"origin", "http://127.0.0.1:8787"}});
    EXPECT_EQ(done.status, 303);
    const std::string cookie = done.raw.get("Set-Cookie");
    // Only the name=value pair before the first ';' goes back, as a browser would send it, without
    // attributes such as Path.
    auto renewed = call("POST", "/api/auth/refresh", "", "", {{"cookie", cookie.substr(0, cookie.find(';'))}});
    EXPECT_EQ(renewed.status, 200) << renewed.raw.body;
    return renewed.body.value("access_token", "");
  }

  json listed(const std::string& access) {
    auto r = call("GET", "/api/auth/sessions", "", access);
    EXPECT_EQ(r.status, 200) << r.raw.body;
    return r.body["sessions"];
  }

  // Reports a missing client without stopping the test and returns an empty id, so later calls
  // made with it fail by status rather than crash.
  std::string idOf(const json& sessions, const std::string& client) {
    for (const auto& s : sessions)
      if (s.value("client", "") == client) return s["id"];
    ADD_FAILURE() << "no " << client << " session in " << sessions.dump();
    return "";
  }
};

TEST_F(SessionsTest, ListsEachCompanionInstallationOnceInTheClientsShape) {
  signInApp(w_.member, "desktop", kMacInstallation, "Work Mac");
  // Signing in again on the same installation replaces its session.
  const auto mac = signInApp(w_.member, "desktop", kMacInstallation, "Work Mac");
  signInApp(w_.member, "ios", kPhoneInstallation, nullptr);
  const auto browser = signInBrowser(w_.member);
  signInApp(w_.manager, "android", kPhoneInstallation, "Manager phone");

  // The list is the same whether read with the Mac's token or the browser's: the twice-signed-in
  // Mac once, the iPhone with a null device name, and neither the browser session nor the
  // manager's phone.
  for (const auto& access : {mac.access, browser}) {
    const auto sessions = listed(access);
    ASSERT_EQ(sessions.size(), 2u) << "one row per installation, no browser: " << sessions.dump();
    std::map<std::string, json> byClient;
    for (const auto& s : sessions) {
      std::set<std::string> keys;
      for (const auto& [key, value] : s.items()) keys.insert(key);
      // Exactly these five keys, so no token or other internal field reaches a row.
      EXPECT_EQ(keys, (std::set<std::string>{"id", "client", "deviceName", "createdAt", "lastUsedAt"})) << s.dump();
      EXPECT_TRUE(s["id"].is_string());
      // createdAt must be UTC in ISO 8601 form ending in Z, with optional fractional seconds.
      EXPECT_TRUE(std::regex_match(s["createdAt"].get<std::string>(),
                                   std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?Z)")))
          << s.dump();
      byClient[s["client"]] = s;
    }
    ASSERT_EQ(byClient.size(), 2u) << sessions.dump();
    EXPECT_EQ(byClient["desktop"]["deviceName"], "Work Mac");
    EXPECT_TRUE(byClient["ios"]["deviceName"].is_null());
  }
  EXPECT_EQ(call("GET", "/api/auth/me", "", mac.access).status, 200) << "the newest session of the Mac still works";
}

TEST_F(SessionsTest, AnAppIsSignedOutOnlyByItsOwner) {
  const auto mac = signInApp(w_.member, "desktop", kMacInstallation, "Work Mac");
  const auto phone = signInApp(w_.member, "android", kPhoneInstallation, "Pixel");
  const auto manager = signInApp(w_.manager, "desktop", kMacInstallation, "Manager Mac");
  const std::string phoneId = idOf(listed(mac.access), "android");
  const std::string managerMacId = idOf(listed(manager.access), "desktop");

  // Another person's session id answers 404, the same answer an id gets once it no longer exists
  // at the end of this test, so the two cases look alike.
  EXPECT_EQ(call("DELETE", "/api/auth/sessions/" + phoneId, "", manager.access).status, 404);
  EXPECT_EQ(call("DELETE", "/api/auth/sessions/" + managerMacId, "", mac.access).status, 404);
  EXPECT_EQ(call("GET", "/api/auth/me", "", phone.access).status, 200) << "another person cannot sign it out";
  EXPECT_EQ(call("GET", "/api/auth/me", "", manager.access).status, 200);

  EXPECT_EQ(call("DELETE", "/api/auth/sessions/" + phoneId, "", mac.access).status, 204);
  EXPECT_EQ(call("GET", "/api/auth/me", "", phone.access).status, 401);
  // Ending the session also ends its refresh token, not just the access token already issued.
  EXPECT_EQ(call("POST", "/api/auth/native/refresh",
                 json{{"refresh_token", phone.refresh}, {"installation_id", kPhoneInstallation}}.dump())
                .status,
            401)
      << "the signed-out app cannot renew either";
  EXPECT_EQ(listed(mac.access).size(), 1u);
  EXPECT_EQ(call("GET", "/api/auth/me", "", mac.access).status, 200);
  EXPECT_EQ(call("DELETE", "/api/auth/sessions/" + phoneId, "", mac.access).status, 404);
}

// "Last active" is when the app last renewed its tokens: recorded on
// renewal, not on every call, so a busy app costs no write per request.
TEST_F(SessionsTest, LastUsedIsWhenTheAppLastRenewed) {
  const auto mac = signInApp(w_.member, "desktop", kMacInstallation, "Work Mac");
  // At sign-in, lastUsedAt and createdAt are the same instant.
  const std::string signedInAt = listed(mac.access)[0]["lastUsedAt"];
  EXPECT_EQ(listed(mac.access)[0]["createdAt"], signedInAt);

  // now_ is the fixture's clock in milliseconds: here one minute later.
  now_ += 60 * 1000;
  ASSERT_EQ(call("GET", "/api/auth/me", "", mac.access).status, 200);
  EXPECT_EQ(listed(mac.access)[0]["lastUsedAt"], signedInAt) << "an ordinary call writes nothing";

  // Ten more minutes, then a renewal; the row read with the new access token shows lastUsedAt
  // moved to now_ and createdAt unchanged.
  now_ += 10 * 60 * 1000;
  auto renewed = call("POST", "/api/auth/native/refresh",
                      json{{"refresh_token", mac.refresh}, {"installation_id", kMacInstallation}}.dump());
  ASSERT_EQ(renewed.status, 200) << renewed.raw.body;
  const auto row = listed(renewed.body["access_token"].get<std::string>())[0];
  EXPECT_EQ(row["lastUsedAt"], formatInstant(now_));
  EXPECT_EQ(row["createdAt"], signedInAt);
}

}  // namespace
}  // namespace velmora::testing

/*
 * Drives the service's sign-in and session routes end to end through the ServiceTest fixture. call
 * sends HTTP-shaped requests, signInCode and exchange run the desktop proof-key code flow, and
 * signIn yields access and refresh tokens. now_ and remote_ steer the service's clock and the
 * caller's address. The tests cover one-use, short-lived codes, refresh-token rotation where reuse
 * revokes the whole session, the browser cookie session, and the sign-in page's origin, escaping
 * and content-security rules. They also check that the page-based sign-in answers only from
 * loopback and only on a service started with development sign-in.
 */
#include "fixture.h"

namespace velmora::testing {
namespace {

// Adds nothing to ServiceTest; it only groups these tests under one suite name.
class AuthTest : public ServiceTest {};

// The code is bound to proofKeyChallenge(verifier), so only that verifier redeems it. The session
// it opens is then listed once, with its device name and a desktop client.
TEST_F(AuthTest, DesktopSignInExchangesCodeForSessionWithDevice) {
  const std::string verifier = randomToken();
  const auto code = signInCode(w_.member.email, proofKeyChallenge(verifier));
  ASSERT_FALSE(code.empty());
  auto r = exchange(code, verifier);
  ASSERT_EQ(r.status, 200) << r.raw.body;
  EXPECT_EQ(r.body["user"]["email"], w_.member.email);
  EXPECT_EQ(r.body["org"]["role"], "member");
  EXPECT_EQ(r.body["org"]["week_start_day"], 1);
  // Only the access token's length, 43 characters, is pinned, not its content.
  EXPECT_EQ(r.body["access_token"].get<std::string>().size(), 43u);

  // The issued access token works as a bearer on other routes, and the session list holds exactly
  // this one session.
  auto me = call("GET", "/api/auth/me", "", r.body["access_token"]);
  EXPECT_EQ(me.status, 200);
  EXPECT_EQ(me.body["isPlatformAdmin"], false);
  auto sessions = call("GET", "/api/auth/sessions", "", r.body["access_token"]);
  ASSERT_EQ(sessions.body["sessions"].size(), 1u);
  EXPECT_EQ(sessions.body["sessions"][0]["deviceName"], "Test Mac");
  EXPECT_EQ(sessions.body["sessions"][0]["client"], "desktop");
}

TEST_F(AuthTest, ProofKeyMismatchRefusesAndBurnsTheCode) {
  const std::string verifier = randomToken();
  const auto code = signInCode(w_.member.email, proofKeyChallenge(verifier));
  // A wrong verifier fails with 400, carrying both a machine-readable code and a human-readable
  // error string.
  auto wrong = exchange(code, randomToken());
  EXPECT_EQ(wrong.status, 400);
  EXPECT_EQ(wrong.body["code"], "PROOF_KEY_MISMATCH");
  EXPECT_TRUE(wrong.body["error"].is_string());
  // Whoever guessed wrong once does not get a second try with the same code.
  EXPECT_EQ(exchange(code, verifier).body["code"], "CODE_REUSED");
}

TEST_F(AuthTest, CodeExpiresAfterFiveMinutes) {
  const std::string verifier = randomToken();
  const auto code = signInCode(w_.member.email, proofKeyChallenge(verifier));
  // 5 * 60 * 1000 + 1 = 300001 ms puts the clock one millisecond past the code's five-minute
  // lifetime.
  now_ += 5 * 60 * 1000 + 1;
  EXPECT_EQ(exchange(code, verifier).body["code"], "CODE_EXPIRED");
}

// A second redemption fails and also revokes the session the first one created, so that session's
// access token now gets 401.
TEST_F(AuthTest, ReusedCodeIsRefusedAndEndsTheSessionItCreated) {
  const std::string verifier = randomToken();
  const auto code = signInCode(w_.member.email, proofKeyChallenge(verifier));
  auto first = exchange(code, verifier);
  ASSERT_EQ(first.status, 200);
  auto again = exchange(code, verifier);
  EXPECT_EQ(again.status, 400);
  EXPECT_EQ(again.body["code"], "CODE_REUSED");
  EXPECT_EQ(call("GET", "/api/auth/me", "", first.body["access_token"]).status, 401);
}

TEST_F(AuthTest, NativeRefreshRotatesAndReuseRevokesTheSession) {
  const auto tokens = signIn(w_.member);
  // This fixed installation id is one the signed-in session accepts, while a fresh id is refused
  // in the next test. The same body is sent again below to replay the old refresh token.
  const json body = {{"refresh_token", tokens.refresh}, {"installation_id", "6f1c2d3e-4a5b-4c6d-8e7f-0a1b2c3d4e5f"}};
  auto renewed = call("POST", "/api/auth/native/refresh", body.dump());
  ASSERT_EQ(renewed.status, 200) << renewed.raw.body;
  const std::string newAccess = renewed.body["access_token"], newRefresh = renewed.body["refresh_token"];
  // Rotation issues a new refresh token alongside a working access token.
  EXPECT_NE(newRefresh, tokens.refresh);
  EXPECT_EQ(call("GET", "/api/auth/me", "", newAccess).status, 200);

  // Replaying the refresh token that was already rotated away returns 401 REFRESH_TOKEN_REUSED.
  auto replay = call("POST", "/api/auth/native/refresh", body.dump());
  EXPECT_EQ(replay.status, 401);
  EXPECT_EQ(replay.body["code"], "REFRESH_TOKEN_REUSED");
  // The whole session is gone, including what the rotation handed out.
  EXPECT_EQ(call("GET", "/api/auth/me", "", newAccess).status, 401);
  // Even the refresh token the rotation issued is now refused.
  auto later = call("POST", "/api/auth/native/refresh",
                    json{{"refresh_token", newRefresh}, {"installation_id", body["installation_id"]}}.dump());
  EXPECT_EQ(later.status, 401);
}

TEST_F(AuthTest, RefreshFromAnotherInstallationIsRefused) {
  const auto tokens = signIn(w_.member);
  // A valid refresh token presented with a different installation id is refused with its own code.
  auto r = call("POST", "/api/auth/native/refresh",
                json{{"refresh_token", tokens.refresh}, {"installation_id", newUuid()}}.dump());
  EXPECT_EQ(r.status, 401);
  EXPECT_EQ(r.body["code"], "INSTALLATION_MISMATCH");
}

TEST_F(AuthTest, AccessTokenExpiresWithinMinutes) {
  const auto tokens = signIn(w_.member);
  // 16 minutes later the access token is refused, so its lifetime is shorter than that. A
  // malformed token and a missing token are refused the same way.
  now_ += 16 * 60 * 1000;
  auto r = call("GET", "/api/orgs/me", "", tokens.access);
  EXPECT_EQ(r.status, 401);
  EXPECT_EQ(call("GET", "/api/orgs/me", "", "not-a-token").status, 401);
  EXPECT_EQ(call("GET", "/api/orgs/me").status, 401);
}

TEST_F(AuthTest, CallbackErrorsReachTheAppOrTheLoginPage) {
  struct Case {
    std::string query, email, location;
  } cases[] = {
      {"client=desktop&app_challenge=" + proofKeyChallenge("v"), "nobody@alpha.test",
       "velmoratime://auth/callback?error=registration_closed"},
      {"client=desktop&app_challenge=" + proofKeyChallenge("v"), "someone@gmail.com",
       "velmoratime://auth/callback?error=webmail"},
      {"", "nobody@alpha.test", "/login?error=registration_closed"},
      {"", "", "/login?error=smartsheet"},
  };
  for (const auto& c : cases) {
    // Each case fetches a fresh page, because an attempt token is single use (see the replay
    // test), and posts the attempt token scraped from that page.
    auto page = call("GET", "/api/auth/smartsheet/start?region=us&" + c.query);
    ASSERT_EQ(page.status, 200);
    auto done = call("POST", "/api/auth/smartsheet/callback",
                     "attempt=" + attemptToken(page.raw.body) + "&email=" + http::percentEncode(c.email));
    EXPECT_EQ(done.status, 303);
    EXPECT_EQ(done.raw.get("Location"), c.location) << c.email;
  }
}

TEST_F(AuthTest, SignInPageLetsBrowsersNameItsOriginOnTheForm) {
  auto page = call("GET", "/api/auth/smartsheet/start?region=us");
  ASSERT_EQ(page.status, 200);
  // Under "no-referrer" a browser posts the form with "Origin: null", which
  // the same-origin check refuses; this policy makes it send the page's own.
  EXPECT_EQ(page.raw.get("Referrer-Policy"), "same-origin");
  // The policy is sent both as a response header and as a meta tag in the page itself.
  EXPECT_NE(page.raw.body.find("<meta name=\"referrer\" content=\"same-origin\">"), std::string::npos);

  const std::string form = "attempt=" + attemptToken(page.raw.body) + "&email=member%40alpha.test";
  // Origin null is refused with 403 without spending the attempt: the same form then succeeds when
  // it carries the page's own origin.
  EXPECT_EQ(call("POST", "/api/auth/smartsheet/callback", form, "", {{"origin", "null"}}).status, 403);
  auto done = call("POST", "/api/auth/smartsheet/callback", form, "",
                   {{"origin", "http://127.0.0.1:8787"}, {"sec-fetch-site", "same-origin"}});
  EXPECT_EQ(done.status, 303) << done.raw.body;
  EXPECT_EQ(done.raw.get("Location"), "/day");
}

TEST_F(AuthTest, NativeStartWithoutProofKeyIsRefused) {
  // A desktop start without app_challenge is refused, and so is region ca.
  EXPECT_EQ(call("GET", "/api/auth/smartsheet/start?region=us&client=desktop").status, 400);
  EXPECT_EQ(call("GET", "/api/auth/smartsheet/start?region=ca").status, 400);
}

TEST_F(AuthTest, BrowserSignInSetsCookieThatRenewsUntilLogout) {
  auto page = call("GET", "/api/auth/smartsheet/start?region=us");
  auto done = call("POST", "/api/auth/smartsheet/callback",
                   "attempt=" + attemptToken(page.raw.body) + "&use_typed=1&typed_email=" +
                       http::percentEncode(" Manager@Alpha.test "));
  ASSERT_EQ(done.status, 303);
  EXPECT_EQ(done.raw.get("Location"), "/day");
  const std::string cookie = done.raw.get("Set-Cookie");
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(cookie.find("SameSite=Lax"), std::string::npos);
  // The cookie is HttpOnly, SameSite=Lax and scoped to /api/auth, so it is only sent to the auth
  // routes.
  EXPECT_NE(cookie.find("Path=/api/auth"), std::string::npos);
  // Keeps only the name=value pair from Set-Cookie, dropping the attributes, to send back as a
  // Cookie header.
  const std::string pair = cookie.substr(0, cookie.find(';'));

  // Renewal uses only the cookie, with no bearer, and returns a fresh access token with the user
  // and org.
  auto renewed = call("POST", "/api/auth/refresh", "", "", {{"cookie", pair}});
  ASSERT_EQ(renewed.status, 200) << renewed.raw.body;
  EXPECT_EQ(renewed.body["user"]["email"], "manager@alpha.test");
  EXPECT_EQ(renewed.body["org"]["week_start_day"], 1);
  const std::string access = renewed.body["access_token"];

  // A page of another site cannot renew with the cookie.
  EXPECT_EQ(call("POST", "/api/auth/refresh", "", "", {{"cookie", pair}, {"origin", "https://evil.test"}}).status, 403);

  EXPECT_EQ(call("GET", "/api/auth/me", "", access).status, 200);  // now remembered by the Service
  // Logout is called with both the bearer and the cookie. Afterwards the cookie no longer renews
  // and the access token is refused.
  EXPECT_EQ(call("POST", "/api/auth/logout", "", access, {{"cookie", pair}}).status, 204);
  EXPECT_EQ(call("POST", "/api/auth/refresh", "", "", {{"cookie", pair}}).status, 401);
  EXPECT_EQ(call("GET", "/api/auth/me", "", access).status, 401);
}

TEST_F(AuthTest, SignInFormRefusesForeignOriginsAndReplays) {
  auto page = call("GET", "/api/auth/smartsheet/start?region=us");
  const std::string form = "attempt=" + attemptToken(page.raw.body) + "&email=member%40alpha.test";
  // A foreign Origin is refused first. The attempt survives that refusal, is then used once by the
  // plain post, and the same form posted a third time is refused with 400.
  EXPECT_EQ(call("POST", "/api/auth/smartsheet/callback", form, "", {{"origin", "https://evil.test"}}).status, 403);
  EXPECT_EQ(call("POST", "/api/auth/smartsheet/callback", form).status, 303);
  EXPECT_EQ(call("POST", "/api/auth/smartsheet/callback", form).status, 400);  // one use per page
}

TEST_F(AuthTest, DevelopmentSignInServesOnlyThisMachine) {
  auto page = call("GET", "/api/auth/smartsheet/start?region=us");
  const std::string form = "attempt=" + attemptToken(page.raw.body) + "&email=admin%40alpha.test";
  // A reverse proxy on this machine connects from loopback for anyone.
  for (const char* header : {"x-forwarded-for", "forwarded", "x-real-ip"}) {
    EXPECT_EQ(call("GET", "/api/auth/smartsheet/start?region=us", "", "", {{header, "192.0.2.10"}}).status, 403)
        << header;
    EXPECT_EQ(call("POST", "/api/auth/smartsheet/callback", form, "", {{header, "192.0.2.10"}}).status, 403)
        << header;
  }
  // A non-loopback peer address is refused directly on both routes, while other API routes still
  // answer.
  remote_ = "192.0.2.10";
  EXPECT_EQ(call("GET", "/api/auth/smartsheet/start?region=us").status, 403);
  EXPECT_EQ(call("POST", "/api/auth/smartsheet/callback", form).status, 403);
  EXPECT_EQ(call("GET", "/api/auth/availability").status, 200) << "the rest of the API is not limited";
  remote_ = "127.0.0.1";
  // The same form succeeds after all those refusals, so none of them consumed the attempt.
  EXPECT_EQ(call("POST", "/api/auth/smartsheet/callback", form).status, 303) << "the refused tries used nothing up";
}

TEST_F(AuthTest, DevelopmentSignInExistsOnlyWhenTheServiceIsStartedWithIt) {
  api::AppConfig config;
  // The second App shares the fixture's store and clock but is built from a default config,
  // without development sign-in.
  config.clock = [this] { return now_; };
  api::App withoutIt(*store_, config);
  // Builds a raw loopback request with a Host header and passes it straight to App::handle instead
  // of the fixture's call.
  const auto get = [&](api::App& app, const std::string& target) {
    http::Request req;
    req.method = "GET";
    http::splitTarget(target, req);
    req.remote = "127.0.0.1";
    req.headers["host"] = "127.0.0.1:8787";
    return app.handle(req);
  };
  const std::string browserStart = "/api/auth/smartsheet/start?region=us";
  const std::string desktopStart = browserStart + "&client=desktop&app_challenge=" + std::string(43, 'a');
  for (const auto& target : {browserStart, desktopStart}) {
    const auto refused = get(withoutIt, target);
    // Both forms of the start route answer 503 with a body that names the --dev-sign-in switch and
    // lists no users.
    EXPECT_EQ(refused.status, 503) << target;
    EXPECT_NE(refused.body.find("--dev-sign-in"), std::string::npos) << refused.body;
    EXPECT_EQ(refused.body.find("alpha.test"), std::string::npos) << "no one is listed";
  }
  http::Request post;
  post.method = "POST";
  post.path = "/api/auth/smartsheet/callback";
  post.remote = "127.0.0.1";
  post.headers["host"] = "127.0.0.1:8787";
  // attempt=x is not a real attempt token, yet the answer is still 503, so the missing mode is
  // checked before the attempt.
  post.body = "attempt=x&use_typed=1&typed_email=admin%40alpha.test";
  EXPECT_EQ(withoutIt.handle(post).status, 503);

  // The fixture's Service was started with it.
  auto page = call("GET", "/api/auth/smartsheet/start?region=us");
  EXPECT_EQ(page.status, 200);
  // The fixture's service lists existing users on the page.
  EXPECT_NE(page.raw.body.find("member@alpha.test"), std::string::npos);
}

TEST_F(AuthTest, SignInPageEscapesWhatItPrints) {
  // Adds an active member of orgA whose name is markup, so the sign-in page prints it among the
  // users.
  store_->write([&](Tx& tx) {
    User u;
    u.id = newUuid();
    u.email = "x@alpha.test";
    u.name = "<script>alert(1)</script>";
    tx.people().insertUser(u);
    tx.people().insertMembership({w_.orgA, u.id, "member", false, "active"});
  });
  auto page = call("GET", "/api/auth/smartsheet/start?region=us");
  EXPECT_EQ(page.raw.body.find("<script>"), std::string::npos);
  EXPECT_NE(page.raw.body.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  // No script may run and only the page's own style sheet applies.
  const std::string policy = page.raw.get("Content-Security-Policy");
  EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << policy;
  EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << policy;
  EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos) << policy;
  // Adding 7 skips past "<style>". The text between the tags is hashed, and its SHA-256 must
  // appear as an allowed style source in the policy.
  const auto open = page.raw.body.find("<style>") + 7;
  const std::string style = page.raw.body.substr(open, page.raw.body.find("</style>") - open);
  EXPECT_NE(policy.find("'sha256-" + sha256Base64(style) + "'"), std::string::npos) << policy;
}

}  // namespace
}  // namespace velmora::testing

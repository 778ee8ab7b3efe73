// Sign-in, token renewal and sessions.
#include <algorithm>
#include <set>

#include "api/context.h"
#include "api/serialize.h"
#include "auth/signin_page.h"
#include "domain/people_rules.h"
#include "storage/work/starter_entry_types.h"
#include "util/crypto.h"

namespace velmora::api {

namespace {

constexpr const char* kRefreshCookie = "velmora_refresh";
constexpr const char* kCookiePath = "/api/auth";

struct Issued {
  std::string sessionId, accessToken, refreshToken;
};

std::string issueAccessToken(Tx& tx, const Ctx& ctx, const std::string& sessionId) {
  const std::string token = randomToken();
  tx.sessions().insertAccessToken(sha256Hex(token), sessionId, ctx.now + ctx.config.accessTokenTtl);
  return token;
}

std::string issueRefreshToken(Tx& tx, const Ctx& ctx, const std::string& sessionId) {
  const std::string token = randomToken();
  tx.sessions().insertRefreshToken({sha256Hex(token), sessionId, ctx.now, std::nullopt});
  return token;
}

Issued startSession(Tx& tx, const Ctx& ctx, const std::string& userId, const std::string& orgId,
                    const std::string& kind, OptString client, OptString installationId, OptString deviceName) {
  AuthSession s;
  s.id = newUuid();
  s.userId = userId;
  s.orgId = orgId;
  s.kind = kind;
  s.client = std::move(client);
  s.installationId = std::move(installationId);
  s.deviceName = std::move(deviceName);
  const std::string ua = ctx.req.header("user-agent");
  if (!ua.empty()) s.userAgent = ua.substr(0, 255);
  s.createdAt = s.lastUsedAt = ctx.now;
  s.expiresAt = ctx.now + ctx.config.refreshTokenTtl;
  tx.sessions().insertSession(s);
  return {s.id, issueAccessToken(tx, ctx, s.id), issueRefreshToken(tx, ctx, s.id)};
}

nlohmann::json identity(Tx& tx, const std::string& userId, const std::string& orgId) {
  const auto user = tx.people().user(userId);
  const auto org = tx.orgs().org(orgId);
  const auto membership = tx.people().membership(orgId, userId);
  if (!user || !org || !membership || membership->status != "active")
    throw unauthorized("This account no longer has access", "ACCOUNT_INACTIVE");
  return {{"user", userJson(*user)}, {"org", sessionOrgJson(*org, membership->role)}};
}

std::string cookieValue(const http::Request& req, const std::string& name) {
  const std::string header = req.header("cookie");
  std::size_t pos = 0;
  while (pos < header.size()) {
    auto end = header.find(';', pos);
    if (end == std::string::npos) end = header.size();
    std::string piece = header.substr(pos, end - pos);
    piece.erase(0, piece.find_first_not_of(' '));
    const auto eq = piece.find('=');
    if (eq != std::string::npos && piece.substr(0, eq) == name) return piece.substr(eq + 1);
    pos = end + 1;
  }
  return {};
}

bool secureRequest(const Ctx& ctx) {
  return ctx.config.secureCookies || ctx.req.header("x-forwarded-proto") == "https";
}

std::string refreshCookie(const Ctx& ctx, const std::string& value, Millis maxAgeMs) {
  std::string c = std::string(kRefreshCookie) + "=" + value + "; Path=" + kCookiePath +
                  "; HttpOnly; SameSite=Lax; Max-Age=" + std::to_string(maxAgeMs / 1000);
  if (secureRequest(ctx)) c += "; Secure";
  return c;
}

// The page's own origin, as the browser would send it in Origin.
std::string ownOrigin(const Ctx& ctx) {
  return std::string(secureRequest(ctx) ? "https://" : "http://") + ctx.req.header("host");
}

// Cookie-authenticated calls and the sign-in form accept only same-origin
// browser requests (and the companion's own origin for the API calls).
void requireSameOrigin(const Ctx& ctx, bool allowAppOrigin) {
  const std::string origin = ctx.req.header("origin");
  if (ctx.req.header("sec-fetch-site") == "cross-site")
    throw forbidden("Cross-site request refused", "CSRF_REFUSED");
  if (origin.empty()) return;
  if (origin == ownOrigin(ctx)) return;
  if (allowAppOrigin && origin == ctx.config.appOrigin) return;
  throw forbidden("Cross-site request refused", "CSRF_REFUSED");
}

bool isNativeClient(const std::string& client) {
  return client == "desktop" || client == "ios" || client == "android";
}

// The person's live app sessions on one installation (normally one).
std::vector<AuthSession> appSessionsOfInstallation(Tx& tx, const Ctx& ctx, const std::string& userId,
                                                   const std::string& installationId) {
  std::vector<AuthSession> out;
  for (auto& s : tx.sessions().activeSessions(userId, ctx.now))
    if (s.kind == "native" && s.installationId == installationId) out.push_back(std::move(s));
  return out;
}

bool isChallenge(const std::string& c) {
  if (c.size() != 43) return false;
  return std::all_of(c.begin(), c.end(), [](char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
           ch == '-' || ch == '_';
  });
}

constexpr const char* kSignupSwitch = "/orvane/auth/self-serve-signup-enabled";

bool signupOpen(Tx& tx) {
  const auto p = tx.parameters().parameter(kSignupSwitch);
  return signupSwitchOpen(p ? OptString(p->value) : std::nullopt);
}

// A person unknown to the Service whose company address may start a
// workspace: they become its admin, and its setup is still to do.
Person createWorkspaceFor(Tx& tx, const std::string& email, Millis now) {
  Org org;
  org.id = newUuid();
  org.name = workspaceNameFor(email);
  org.createdAt = now;
  tx.orgs().insertOrg(org);
  addStarterEntryTypes(tx.work(), org.id);
  User u;
  u.id = newUuid();
  u.email = email;
  u.name = email.substr(0, email.find('@'));
  tx.people().insertUser(u);
  Membership m;
  m.orgId = org.id;
  m.userId = u.id;
  m.role = "admin";
  m.accessToAllFutureProjects = true;
  tx.people().insertMembership(m);
  return {u, m};
}

http::Response htmlReply(int status, const std::string& html) {
  http::Response r;
  r.status = status;
  r.set("Content-Type", "text/html; charset=utf-8");
  r.set("Cache-Control", "no-store");
  r.set("Content-Security-Policy", auth::pageCsp());
  r.set("X-Frame-Options", "DENY");
  r.set("Referrer-Policy", auth::kPageReferrerPolicy);
  r.body = html;
  return r;
}

// Where a finished or failed sign-in goes: the app's URL scheme for native
// clients, the web client's own pages for a browser.
http::Response finishWithError(const SignInAttempt& attempt, const std::string& error) {
  if (isNativeClient(attempt.client))
    return redirect("velmoratime://auth/callback?error=" + http::percentEncode(error));
  return redirect("/login?error=" + http::percentEncode(error));
}

bool isLoopback(const std::string& address) {
  return address.rfind("127.", 0) == 0 || address == "::1" || address.rfind("::ffff:127.", 0) == 0;
}

// A reverse proxy on this machine connects from loopback on behalf of anyone;
// the forwarding headers it adds are what give such a request away.
bool cameThroughProxy(const http::Request& req) {
  return !req.header("forwarded").empty() || !req.header("x-forwarded-for").empty() ||
         !req.header("x-real-ip").empty();
}

// The stand-in sign-in has no passwords and lets anyone be anyone: it exists
// only when the Service was started with it, and then serves only this
// machine unless the operator opened it up on purpose.
std::optional<http::Response> refuseSignIn(const Ctx& ctx) {
  if (!ctx.config.devSignIn)
    return htmlReply(503, auth::messagePage("Sign-in unavailable",
                                            "This Service has no sign-in set up. The development sign-in is "
                                            "available only when the Service is started with --dev-sign-in."));
  if (ctx.config.signInFromAnyAddress) return std::nullopt;
  if (isLoopback(ctx.req.remote) && !cameThroughProxy(ctx.req)) return std::nullopt;
  return htmlReply(403, auth::messagePage("Sign-in unavailable",
                                          "The development sign-in only accepts people on the Service's own machine."));
}

http::Response signInStart(Ctx& ctx) {
  if (auto refusal = refuseSignIn(ctx)) return *refusal;
  const auto* region = ctx.query("region");
  const auto* client = ctx.query("client");
  const auto* challenge = ctx.query("app_challenge");
  const std::string r = region ? *region : "us";
  if (r != "us" && r != "eu" && r != "au")
    return htmlReply(400, auth::messagePage("Sign-in unavailable", "Unknown sign-in region."));
  std::string kind = client && !client->empty() ? *client : "browser";
  if (!isNativeClient(kind) && kind != "browser")
    return htmlReply(400, auth::messagePage("Sign-in unavailable", "Unknown client kind."));
  if (isNativeClient(kind) && (!challenge || !isChallenge(*challenge)))
    return htmlReply(400, auth::messagePage("Sign-in unavailable",
                                            "The app did not send a valid proof key. Start again from the app."));
  if (!isNativeClient(kind) && challenge) kind = "desktop";  // a challenge means an app is waiting

  const std::string token = randomToken();
  std::vector<Person> people;
  std::string orgName;
  ctx.store.write([&](Tx& tx) {
    tx.sessions().deleteExpired(ctx.now);
    tx.replies().deleteExpired(ctx.now);
    tx.sessions().insertSignInAttempt({sha256Hex(token), kind, challenge ? OptString(*challenge) : std::nullopt,
                              r, ctx.now + ctx.config.signInPageTtl});
    people = tx.people().people();
    if (!people.empty())
      if (auto org = tx.orgs().org(people.front().membership.orgId)) orgName = org->name;
  });
  return htmlReply(200, auth::signInPage(people, token, orgName, ""));
}

http::Response signInCallback(Ctx& ctx) {
  if (auto refusal = refuseSignIn(ctx)) return *refusal;
  try {
    requireSameOrigin(ctx, false);
  } catch (const ApiError&) {
    return htmlReply(403, auth::messagePage("Sign-in refused", "This form must be sent from its own page."));
  }
  auto form = http::parseFormEncoded(ctx.req.body);
  const std::string attemptToken = form["attempt"];
  std::string email = lowerTrimmed(form.count("use_typed") ? form["typed_email"] : form["email"]);

  std::optional<SignInAttempt> attempt;
  std::optional<Person> person;
  std::string refusal = "registration_closed";
  std::optional<Issued> issued;
  std::string code;
  ctx.store.write([&](Tx& tx) {
    attempt = tx.sessions().takeSignInAttempt(sha256Hex(attemptToken));
    if (!attempt || attempt->expiresAt <= ctx.now) {
      attempt.reset();
      return;
    }
    person.reset();
    refusal = "registration_closed";
    if (email.empty() || email.size() > 254) return;
    if (const auto user = tx.people().userByEmail(email)) {
      // Known people sign in to an organisation where they are active, and
      // nowhere else: a deactivated member gets no new workspace either.
      const auto membership = tx.people().primaryMembership(user->id);
      if (!membership) return;
      person = Person{*user, *membership};
    } else if (isWebmailAddress(email)) {
      refusal = "webmail";
      return;
    } else if (looksLikeEmail(email) && signupOpen(tx)) {
      person = createWorkspaceFor(tx, email, ctx.now);
    } else {
      return;
    }
    const auto& userId = person->user.id;
    const auto& orgId = person->membership.orgId;
    if (isNativeClient(attempt->client)) {
      code = randomToken();
      tx.sessions().insertAuthCode({sha256Hex(code), userId, orgId, *attempt->challenge,
                           ctx.now + ctx.config.authCodeTtl, std::nullopt, std::nullopt, attempt->client});
    } else {
      issued = startSession(tx, ctx, userId, orgId, "web", std::nullopt, std::nullopt, std::nullopt);
    }
  });

  if (!attempt)
    return htmlReply(400, auth::messagePage("Sign-in expired",
                                            "This sign-in page has expired or was already used. Start signing in again."));
  if (email.empty()) return finishWithError(*attempt, "smartsheet");
  if (!person) return finishWithError(*attempt, refusal);
  if (isNativeClient(attempt->client))
    return redirect("velmoratime://auth/callback?code=" + http::percentEncode(code));
  auto r = redirect("/day");
  r.set("Set-Cookie", refreshCookie(ctx, issued->refreshToken, ctx.config.refreshTokenTtl));
  return r;
}

http::Response availability(Ctx& ctx) {
  bool open = false;
  ctx.store.read([&](Tx& tx) { open = signupOpen(tx); });
  return jsonReply(200, {{"selfServeSignupEnabled", open},
                         {"smartsheetRegions", nlohmann::json::array({"us", "eu", "au"})}});
}

http::Response nativeExchange(Ctx& ctx) {
  const Body body = ctx.body();
  const std::string code = body.requiredString("code", 128);
  const std::string verifier = body.requiredString("code_verifier", 128);
  const std::string installationId = body.requiredUuid("installation_id");
  const auto deviceName = body.string("device_name", 255).value;
  // RFC 7636 verifiers: 43 to 128 unreserved characters.
  const bool verifierOk = verifier.size() >= 43 &&
                          std::all_of(verifier.begin(), verifier.end(), [](char c) {
                            return std::isalnum(static_cast<unsigned char>(c)) || c == '-' ||
                                   c == '.' || c == '_' || c == '~';
                          });
  if (!verifierOk) throw badRequest("code_verifier is malformed");

  nlohmann::json reply;
  std::optional<ApiError> refusal;
  ctx.store.write([&](Tx& tx) {
    refusal.reset();  // a unit of work that runs again starts from nothing
    const std::string hash = sha256Hex(code);
    const auto stored = tx.sessions().authCode(hash);
    if (!stored) {
      refusal = ApiError(400, "INVALID_CODE", "The sign-in code is not valid. Please sign in again.");
      return;
    }
    if (stored->usedAt) {
      // A replayed code may have been intercepted: end what it produced.
      if (stored->sessionId) tx.sessions().revokeSession(*stored->sessionId, ctx.now);
      refusal = ApiError(400, "CODE_REUSED", "This sign-in code was already used. Please sign in again.");
      return;
    }
    if (stored->expiresAt <= ctx.now) {
      tx.sessions().markAuthCodeUsed(hash, ctx.now, "");
      refusal = ApiError(400, "CODE_EXPIRED", "The sign-in code has expired. Please sign in again.");
      return;
    }
    if (!constantTimeEquals(proofKeyChallenge(verifier), stored->challenge)) {
      tx.sessions().markAuthCodeUsed(hash, ctx.now, "");
      refusal = ApiError(400, "PROOF_KEY_MISMATCH", "The sign-in could not be verified. Please sign in again.");
      return;
    }
    std::string installation = installationId;
    std::transform(installation.begin(), installation.end(), installation.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // A new sign-in on an installation replaces its earlier session: the app
    // keeps only the newest tokens, so the old session has no holder left.
    for (const auto& earlier : appSessionsOfInstallation(tx, ctx, stored->userId, installation))
      tx.sessions().revokeSession(earlier.id, ctx.now);
    const auto issued = startSession(tx, ctx, stored->userId, stored->orgId, "native", stored->client,
                                     installation, deviceName);
    tx.sessions().markAuthCodeUsed(hash, ctx.now, issued.sessionId);
    reply = identity(tx, stored->userId, stored->orgId);
    reply["access_token"] = issued.accessToken;
    reply["refresh_token"] = issued.refreshToken;
  });
  ctx.callers.clear();  // a session may have just ended, either way
  if (refusal) throw *refusal;
  return jsonReply(200, reply);
}

// Looks up a refresh token's live session; answers the refusal otherwise.
// A refusal may have ended the session: the caller clears the remembered
// callers once the unit of work has committed.
struct RenewalCheck {
  std::optional<AuthSession> session;
  std::optional<ApiError> refusal;
};

RenewalCheck checkRefreshToken(Tx& tx, const Ctx& ctx, const std::string& hash) {
  const auto token = tx.sessions().refreshToken(hash);
  if (!token) return {std::nullopt, unauthorized("Refresh token is not valid", "INVALID_REFRESH_TOKEN")};
  auto session = tx.sessions().session(token->sessionId);
  if (!session || session->revokedAt || session->expiresAt <= ctx.now)
    return {std::nullopt, unauthorized("The session has ended", "SESSION_ENDED")};
  if (token->rotatedAt) {
    // A rotated token came back: someone else holds a copy. End the session.
    tx.sessions().revokeSession(session->id, ctx.now);
    return {std::nullopt, unauthorized("Refresh token was already used; the session has been ended",
                                       "REFRESH_TOKEN_REUSED")};
  }
  return {session, std::nullopt};
}

http::Response nativeRefresh(Ctx& ctx) {
  const Body body = ctx.body();
  const std::string token = body.requiredString("refresh_token", 128);
  const auto installationId = body.uuid("installation_id").value;
  nlohmann::json reply;
  std::optional<ApiError> refusal;
  ctx.store.write([&](Tx& tx) {
    refusal.reset();  // a unit of work that runs again starts from nothing
    const std::string hash = sha256Hex(token);
    auto check = checkRefreshToken(tx, ctx, hash);
    if (check.refusal) {
      refusal = check.refusal;
      return;
    }
    auto& session = *check.session;
    if (session.kind != "native") {
      refusal = unauthorized("Refresh token is not valid", "INVALID_REFRESH_TOKEN");
      return;
    }
    std::string installation = installationId.value_or("");
    std::transform(installation.begin(), installation.end(), installation.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (session.installationId && installation != *session.installationId) {
      refusal = unauthorized("Refresh token belongs to another installation", "INSTALLATION_MISMATCH");
      return;
    }
    tx.sessions().markRefreshRotated(hash, ctx.now);
    tx.sessions().touchSession(session.id, ctx.now);
    reply = identity(tx, session.userId, session.orgId);
    reply["access_token"] = issueAccessToken(tx, ctx, session.id);
    reply["refresh_token"] = issueRefreshToken(tx, ctx, session.id);
  });
  if (refusal) {
    ctx.callers.clear();  // a session may have just ended
    throw *refusal;
  }
  return jsonReply(200, reply);
}

// The browser's renewal: the HttpOnly cookie is the credential. It is not
// rotated, because several tabs renew at the same moment and would otherwise
// trip the reuse detection; it ends with its session.
http::Response cookieRefresh(Ctx& ctx) {
  requireSameOrigin(ctx, true);
  const std::string token = cookieValue(ctx.req, kRefreshCookie);
  if (token.empty()) throw unauthorized("No session", "NO_SESSION");
  nlohmann::json reply;
  std::optional<ApiError> refusal;
  ctx.store.write([&](Tx& tx) {
    refusal.reset();  // a unit of work that runs again starts from nothing
    auto check = checkRefreshToken(tx, ctx, sha256Hex(token));
    if (check.refusal || check.session->kind != "web") {
      refusal = check.refusal.value_or(unauthorized("No session", "NO_SESSION"));
      return;
    }
    tx.sessions().touchSession(check.session->id, ctx.now);
    reply = identity(tx, check.session->userId, check.session->orgId);
    reply["access_token"] = issueAccessToken(tx, ctx, check.session->id);
  });
  if (refusal) {
    ctx.callers.clear();
    http::Response r = errorReply(refusal->status(), refusal->code(), refusal->what());
    r.set("Set-Cookie", refreshCookie(ctx, "", 0));
    return r;
  }
  return jsonReply(200, reply);
}

http::Response logout(Ctx& ctx) {
  const std::string auth = ctx.req.header("authorization");
  const std::string cookie = cookieValue(ctx.req, kRefreshCookie);
  ctx.store.write([&](Tx& tx) {
    if (auth.rfind("Bearer ", 0) == 0)
      if (auto caller = tx.sessions().callerForAccessToken(sha256Hex(auth.substr(7)), ctx.now))
        tx.sessions().revokeSession(caller->sessionId, ctx.now);
    if (!cookie.empty())
      if (auto token = tx.sessions().refreshToken(sha256Hex(cookie))) tx.sessions().revokeSession(token->sessionId, ctx.now);
  });
  ctx.callers.clear();
  auto r = noContent();
  r.set("Set-Cookie", refreshCookie(ctx, "", 0));
  return r;
}

// The companion apps signed in to the caller's account, one row per
// installation (the most recently used session stands for it); browser
// sessions are not listed, each browser signs itself out.
http::Response listSessions(Ctx& ctx) {
  nlohmann::json list = nlohmann::json::array();
  ctx.store.read([&](Tx& tx) {
    std::set<std::string> installations;
    for (const auto& s : tx.sessions().activeSessions(ctx.me().user.id, ctx.now)) {  // most recently used first
      if (s.kind != "native") continue;
      if (s.installationId && !installations.insert(*s.installationId).second) continue;
      list.push_back(signedInAppJson(s));
    }
  });
  return jsonReply(200, {{"sessions", list}});
}

// Signs out one app: the listed session and any older one of the same
// installation, so the row does not come back. Only the caller's own.
http::Response revokeSession(Ctx& ctx) {
  const std::string id = ctx.param("id");
  bool found = false;
  ctx.store.write([&](Tx& tx) {
    const auto s = tx.sessions().session(id);
    if (!s || s->userId != ctx.me().user.id || s->revokedAt) return;
    tx.sessions().revokeSession(id, ctx.now);
    if (s->kind == "native" && s->installationId)
      for (const auto& sibling : appSessionsOfInstallation(tx, ctx, s->userId, *s->installationId))
        tx.sessions().revokeSession(sibling.id, ctx.now);
    found = true;
  });
  ctx.callers.clear();
  if (!found) throw notFound("Session");
  return noContent();
}

http::Response me(Ctx& ctx) {
  const auto& c = ctx.me();
  nlohmann::json j = userJson(c.user);
  j["isPlatformAdmin"] = c.user.isPlatformAdmin;
  j["timezone"] = c.user.timezone;
  j["org"] = sessionOrgJson(c.org, c.membership.role);
  j["role"] = c.membership.role;
  return jsonReply(200, j);
}

}  // namespace

void addAuthRoutes(RouteTable& t) {
  t.add("GET", "/auth/availability", Access::Public, availability);
  t.add("GET", "/auth/smartsheet/start", Access::Public, signInStart);
  t.add("POST", "/auth/smartsheet/callback", Access::Public, signInCallback);
  t.add("POST", "/auth/native/exchange", Access::Public, nativeExchange);
  t.add("POST", "/auth/native/refresh", Access::Public, nativeRefresh);
  t.add("POST", "/auth/refresh", Access::Public, cookieRefresh);
  t.add("POST", "/auth/logout", Access::Public, logout);
  t.add("GET", "/auth/sessions", Access::Signed, listSessions);
  t.add("DELETE", "/auth/sessions/:id", Access::Signed, revokeSession);
  t.add("GET", "/auth/me", Access::Signed, me);
}

}  // namespace velmora::api

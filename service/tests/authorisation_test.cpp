// Customer authorisation: pools kept in step with the scopes' terms, the
// request lifecycle by status and action, what a request body may not
// carry, idempotent writes, the customer's decision links (secret, one
// decision, dead once closed) and who sees and changes what.
#include <latch>
#include <fstream>
#include <sstream>
#include <thread>

#include "fixture.h"
#include "http/loggable_path.h"
#include "storage/authorisation/pool_upkeep.h"
#include "storage/commercial/scope_upkeep.h"
#include "storage/migrations.h"

namespace velmora::testing {
namespace {

// One day in milliseconds, 86,400,000. The tests move now_ in these units.
constexpr Millis kDay = 24LL * 3600 * 1000;
// Decision links must start with this origin, which differs from the loopback Host the requests
// carry.
const char* const kOrigin = "https://time.example.test";

// A signed-in fixture with a rebuilt App and one access token per role. It sets up two clients
// (USD and EUR), four projects, and approver contacts whose grants differ by project, capability
// and time window. Each test starts with 30000 minor units of billable fees on site_'s root pool
// and no limit.
class AuthorisationTest : public SignedInTest {
 protected:
  void SetUp() override {
    SignedInTest::SetUp();
    // Links are built on the configured origin, never the request's Host.
    auto config = appConfig();
    config.webOrigin->set(kOrigin);
    // The tests move the clock by weeks: sign-ins outlast them.
    config.accessTokenTtl = config.refreshTokenTtl = 400 * kDay;
    app_ = std::make_unique<api::App>(*store_, config);
    admin_ = signIn(w_.admin).access;
    manager_ = signIn(w_.manager).access;
    member_ = signIn(w_.member).access;
    // All clients, projects and contacts are made in one write transaction.
    store_->write([&](Tx& tx) {
      acme_ = {newUuid(), w_.orgA, "Acme", "USD"};
      tx.clients().insert(acme_);
      globex_ = {newUuid(), w_.orgA, "Globex", "EUR"};
      tx.clients().insert(globex_);
      // Only site_ gets the phase attached. app2_ and globexWork_ are plain T&M roots, and fixed_
      // is a fixed fee.
      site_ = project(tx, acme_.id, "Site", "tm", true);
      app2_ = project(tx, acme_.id, "App", "tm", false);
      fixed_ = project(tx, acme_.id, "Brochure", "fixed", false);
      globexWork_ = project(tx, globex_.id, "Globex work", "tm", false);
      // Grants that started a day ago with no end are in force now.
      dana_ = contact(tx, acme_.id, "Dana", "dana@acme.test", {{site_.id, {"authorisation_approver"}, now_ - kDay, {}}});
      erin_ = contact(tx, acme_.id, "Erin", "erin@acme.test", {{site_.id, {"authorisation_approver"}, now_ - kDay, {}}});
      // Each of these contacts is refused as an approver for one reason: a grant that ended
      // yesterday, a grant starting tomorrow, only the viewer capability, a grant on app2_ only,
      // or a contact of the other client.
      lapsed_ = contact(tx, acme_.id, "Lapsed", "lapsed@acme.test",
                        {{site_.id, {"authorisation_approver"}, now_ - 10 * kDay, now_ - kDay}});
      future_ = contact(tx, acme_.id, "Future", "future@acme.test",
                        {{site_.id, {"authorisation_approver"}, now_ + kDay, {}}});
      viewer_ = contact(tx, acme_.id, "Viewer", "viewer@acme.test", {{site_.id, {"commercial_viewer"}, now_ - kDay, {}}});
      otherApp_ = contact(tx, acme_.id, "Appie", "appie@acme.test",
                          {{app2_.id, {"authorisation_approver"}, now_ - kDay, {}}});
      stranger_ = contact(tx, globex_.id, "Gus", "gus@globex.test",
                          {{globexWork_.id, {"authorisation_approver"}, now_ - kDay, {}}});
    });
    // Two hours on the root and one in the (inheriting) phase, at 100.00 an hour.
    entry(site_, std::nullopt, 7200, true);
    // The phase inherits the root's terms, so its hour counts in the root pool. 7200 + 3600 s is 3
    // hours, and at 10000 an hour that gives the 30000 fees used checked later.
    entry(site_, w_.phase.id, 3600, true);
    entry(site_, std::nullopt, 3600, false);  // not billable: no fees
  }

  // until left empty means the grant has no end. A grant is in force from `from` until `until`.
  struct GrantSpec {
    std::string projectId;
    std::vector<std::string> capabilities;
    Millis from;
    OptInt until;
  };

  // tm projects bill by project at 10000 per hour; any other type gets a 500000 fee and bills by
  // none. The member is assigned, then scopes are made and pools synced in the caller's
  // transaction, so pools exist at the first read.
  Project project(Tx& tx, const std::string& clientId, const char* name, const char* type, bool withPhase) {
    Project p;
    p.id = newUuid();
    p.orgId = w_.orgA;
    p.clientId = clientId;
    p.name = name;
    p.type = type;
    p.billBy = std::string(type) == "tm" ? "project" : "none";
    if (std::string(type) == "tm") p.hourlyRateMinor = 10000;
    else p.feeMinor = 500000;
    tx.work().insertProject(p);
    if (withPhase) tx.work().attachPhase(p.id, w_.phase.id, 0);
    tx.work().insertUserAssignment({newUuid(), w_.orgA, p.id, w_.member.id, false, true, std::nullopt, std::nullopt,
                                    std::nullopt, true});
    // Scopes come first because each pool belongs to a scope (AuthorisationPool carries a
    // scopeId).
    ensureProjectScopes(tx.commercial(), p, tx.work().projectPhases(w_.orgA, p.id), now_);
    syncAuthorisationPools(tx, p, now_);
    return p;
  }

  // Inserts a contact of the given client and sets its project grants in one replaceAccess call.
  // Returns the contact id used in approverContactIds.
  std::string contact(Tx& tx, const std::string& clientId, const char* name, const char* email,
                      const std::vector<GrantSpec>& grants) {
    Contact c;
    c.id = newUuid();
    c.orgId = w_.orgA;
    c.clientId = clientId;
    c.firstName = name;
    c.lastName = "Whitfield";
    c.email = email;
    c.createdAt = c.updatedAt = now_;
    tx.contacts().insert(c);
    std::vector<ProjectGrant> list;
    for (const auto& g : grants) list.push_back({g.projectId, "", g.capabilities, g.from, g.until});
    tx.contacts().replaceAccess(c, {}, list, now_);
    return c.id;
  }

  // Each entry gets its own write transaction, is dated today, and is logged by the member on the
  // design task.
  void entry(const Project& p, OptString phaseId, std::int64_t seconds, bool billable) {
    store_->write([&](Tx& tx) {
      TimeEntry e;
      e.id = newUuid();
      e.orgId = w_.orgA;
      e.userId = w_.member.id;
      e.projectId = p.id;
      e.phaseId = std::move(phaseId);
      e.taskId = w_.design.id;
      e.spentDate = today();
      e.hoursSeconds = seconds;
      e.billable = billable;
      e.createdAt = e.updatedAt = now_;
      tx.time().insertEntry(e);
    });
  }

  std::vector<AuthorisationPool> pools(const Project& p) {
    std::vector<AuthorisationPool> out;
    store_->read([&](Tx& tx) { out = tx.authorisation().projectPools(w_.orgA, p.id); });
    return out;
  }
  // Returns the project's shared_project pool. If there is none, as on a fixed-fee project, it
  // records a failure and returns an empty string.
  std::string rootPool(const Project& p) {
    for (const auto& pool : pools(p))
      if (pool.topology == "shared_project") return pool.id;
    ADD_FAILURE() << "no shared pool on " << p.name;
    return "";
  }
  // Returns -1 when no read ran. Otherwise it returns the pool's stored limit.
  std::int64_t limitOf(const std::string& poolId) {
    std::int64_t limit = -1;
    store_->read([&](Tx& tx) { limit = tx.authorisation().pool(w_.orgA, poolId)->currentLimitMinor; });
    return limit;
  }

  // Defaults: site_, a reason, a PO, one evidence URL, and no message or expiry. Keys in extra
  // overwrite these, so siteBody({{"reason", "   "}}) replaces only the reason.
  json body(json lines, json approvers, json extra = json::object()) {
    json b = {{"projectId", site_.id},
              {"reason", "More design work than planned"},
              {"message", nullptr},
              {"approverContactIds", std::move(approvers)},
              {"purchaseOrderReference", "PO-7"},
              {"evidenceUrls", {"https://example.test/estimate"}},
              {"expiresAt", nullptr},
              {"lines", std::move(lines)}};
    for (auto& [k, v] : extra.items()) b[k] = v;
    return b;
  }
  // The forecast is null unless given.
  json line(const std::string& poolId, std::int64_t increase, json forecast = nullptr) {
    return {{"poolId", poolId}, {"requestedIncreaseMinor", increase}, {"forecastMinor", std::move(forecast)}};
  }
  // One line raising site_'s root pool by 250000, with the first approver contact.
  json siteBody(json extra = json::object()) {
    return body(json::array({line(rootPool(site_), 250000)}), json::array({dana_}), std::move(extra));
  }

  // Request routes sit under a client. A request reached through another client's path is not
  // found (see the members test).
  std::string base(const Client& c) { return "/api/clients/" + c.id + "/authorisation-requests"; }
  Reply create(const json& b, const std::string& token) { return call("POST", base(acme_), b, token); }
  // The manager creates the request. Returns its id, or an empty string with a recorded failure.
  std::string draft(json extra = json::object()) {
    auto r = create(siteBody(std::move(extra)), manager_);
    EXPECT_EQ(r.status, 201) << r.raw.body;
    return r.body.value("id", "");
  }
  // Firm-side actions always run as the manager.
  Reply action(const std::string& id, const std::string& verb, json b = json::object()) {
    return call("POST", base(acme_) + "/" + id + "/" + verb, b, manager_);
  }
  // Sends and answers each approver's token, in approver order.
  std::vector<std::string> send(const std::string& id, json b = json::object()) {
    auto r = action(id, "send", std::move(b));
    EXPECT_EQ(r.status, 200) << r.raw.body;
    std::vector<std::string> tokens;
    for (const auto& l : r.body["decisionLinks"]) tokens.push_back(tokenOf(l["url"]));
    return tokens;
  }
  // The token is the link's last path segment.
  static std::string tokenOf(const std::string& url) { return url.substr(url.rfind('/') + 1); }
  Reply view(const std::string& token) { return call("GET", "/api/clients/customer-authorisations/" + token); }
  // The declaration is always accepted and a reason is added only when given. Tests of bad
  // decision bodies therefore post raw JSON instead of using this.
  Reply decide(const std::string& token, const std::string& act, json reason = nullptr) {
    json b = {{"action", act}, {"declarationAccepted", true}};
    if (!reason.is_null()) b["reason"] = reason;
    return call("POST", "/api/clients/customer-authorisations/" + token + "/decision", b.dump());
  }
  json dashboard(const std::string& token) {
    auto r = call("GET", "/api/clients/" + acme_.id + "/dashboard", "", token);
    EXPECT_EQ(r.status, 200) << r.raw.body;
    return r.body;
  }
  // Finds the request in the manager's dashboard, or returns null.
  json requestOf(const std::string& id) {
    const auto d = dashboard(manager_);
    for (const auto& r : d["authorisationRequests"])
      if (r["id"] == id) return r;
    return nullptr;
  }
  // Opens a separate handle on the same database, Postgres or SQLite to match the fixture. It runs
  // a raw read and returns the first column of the first row, or -1 when no row comes back.
  std::int64_t count(const std::string& query) {
    auto db = db_->postgres() ? sql::openPostgres(db_->target(), 1) : sql::openSqlite(db_->target(), 1);
    std::int64_t n = -1;
    db->transact(sql::TxKind::Read, [&](sql::Connection& c) {
      auto q = c.query(query);
      if (q.step()) n = q.integer(0);
    });
    return n;
  }
  // Feature switches are changed by the admin and must succeed.
  void setFeature(const std::string& key, bool on) {
    auto r = call("PATCH", "/api/orgs/me/features", json{{"features", {{key, on}}}}, admin_);
    ASSERT_EQ(r.status, 200) << r.raw.body;
  }

  Client acme_, globex_;
  Project site_, app2_, fixed_, globexWork_;
  std::string dana_, erin_, lapsed_, future_, viewer_, otherApp_, stranger_;
};

TEST_F(AuthorisationTest, PoolsFollowWhichScopesAreTimeAndMaterialsOnTheirOwn) {
  // The T&M root has the shared pool; the phase inheriting its terms has
  // none (its time counts in the root's); a fixed fee has none.
  ASSERT_EQ(pools(site_).size(), 1u);
  EXPECT_EQ(pools(site_)[0].topology, "shared_project");
  EXPECT_EQ(pools(site_)[0].currency, "USD");
  EXPECT_EQ(pools(site_)[0].currentLimitMinor, 0);
  EXPECT_TRUE(pools(fixed_).empty());
  // The EUR client's project gets EUR, taken from its client.
  EXPECT_EQ(pools(globexWork_)[0].currency, "EUR") << "the project's effective currency";

  auto listed = dashboard(manager_)["authorisationPools"];
  json root;
  for (const auto& p : listed)
    if (p["projectId"] == site_.id) root = p;
  ASSERT_FALSE(root.is_null()) << listed.dump();
  EXPECT_EQ(root["scopeName"], "Site");
  // 7200 + 3600 billable seconds at 10000 per hour is 30000; the 3600 non-billable seconds add
  // nothing.
  EXPECT_EQ(root["feesUsedMinor"], 30000) << "root and inheriting phase time, billable only";
  // Remaining is the limit minus fees used: 0 − 30000 = −30000.
  EXPECT_EQ(root["remainingMinor"], -30000);

  // Priced on its own as T&M, the phase gets an independent pool.
  std::string phaseScope;
  // The phase's scope is the one with a phaseId.
  store_->read([&](Tx& tx) {
    for (const auto& s : tx.commercial().scopes(w_.orgA, site_.id))
      if (s.phaseId) phaseScope = s.id;
  });
  // Moves the clock a second so each new terms record starts after the previous one. It then posts
  // terms for the phase scope, effective now.
  const auto price = [&](const char* model, const char* billBy, const char* invoiceBy, json rate, json fee) {
    now_ += 1000;
    return call("POST", "/api/clients/" + acme_.id + "/commercial-terms",
                json{{"scopeId", phaseScope}, {"effectiveFrom", formatInstant(now_)}, {"pricingModel", model},
                     {"billBy", billBy}, {"invoiceBy", invoiceBy}, {"currency", nullptr},
                     {"hourlyRateMinor", rate}, {"fixedFeeMinor", fee}},
                manager_);
  };
  // Priced as T&M at 15000 an hour on its own, the phase gets an independent pool.
  auto priced = price("time_and_materials", "project", "actuals", 15000, nullptr);
  ASSERT_EQ(priced.status, 201) << priced.raw.body;
  ASSERT_EQ(pools(site_).size(), 2u);
  std::string phasePool;
  for (const auto& p : pools(site_))
    if (p.topology == "independent_phase") phasePool = p.id;
  ASSERT_FALSE(phasePool.empty());
  // The three are site_'s two pools and app2_'s root. fixed_ has none, and globexWork_ belongs to
  // the other client.
  EXPECT_EQ(dashboard(manager_)["authorisationPools"].size(), 3u) << "Site's two and App's root";

  // A fixed fee later: the pool stays stored but is no longer offered.
  ASSERT_EQ(price("fixed_fee", "none", "completion", nullptr, 90000).status, 201);
  // Switching the phase to a fixed fee keeps both stored pools, but the phase pool leaves the
  // dashboard list.
  EXPECT_EQ(pools(site_).size(), 2u);
  const auto offered = dashboard(manager_)["authorisationPools"];
  for (const auto& p : offered) EXPECT_NE(p["id"], phasePool);
  // Drafts may have no approvers (see the send test), so this 400 comes from the pool alone.
  auto refused = create(body(json::array({line(phasePool, 100)}), json::array()), manager_);
  EXPECT_EQ(refused.status, 400) << "a pool no longer offered takes no request";
}

TEST_F(AuthorisationTest, MigrationGivesExistingTimeAndMaterialsScopesTheirPools) {
  // Empties the pools table so the backfill starts from nothing.
  sql("DELETE FROM authorisation_pools");
  auto db = db_->postgres() ? sql::openPostgres(db_->target(), 1) : sql::openSqlite(db_->target(), 1);
  db->transact(sql::TxKind::Write, [](sql::Connection& c) { backfillAuthorisationPools(c); });
  ASSERT_EQ(pools(site_).size(), 1u);
  EXPECT_EQ(pools(site_)[0].topology, "shared_project");
  EXPECT_TRUE(pools(fixed_).empty());
  // The second run must add nothing. The count of 3 is the root pools of site_, app2_ and
  // globexWork_; fixed_ has none.
  db->transact(sql::TxKind::Write, [](sql::Connection& c) { backfillAuthorisationPools(c); });
  EXPECT_EQ(count("SELECT COUNT(*) FROM authorisation_pools"), 3) << "running it again adds nothing";
}

// Every action in every status: allowed ones answer and move the request
// on, the others are refused (409 for the firm, 410 through a dead link).
TEST_F(AuthorisationTest, LifecycleByStatusAndAction) {
  // token stays empty for a draft, which has no link yet.
  struct Made {
    std::string id, token;
  };
  // Builds a new request in the given status, always through the first approver's link. For
  // expired, it drafts one with a one-day expiry, sends it and moves the clock two days. For
  // superseded, it asks for changes and then revises.
  const auto inStatus = [&](const std::string& status) -> Made {
    Made m;
    m.id = draft(status == "expired" ? json{{"expiresAt", formatInstant(now_ + kDay)}} : json::object());
    if (status == "draft") return m;
    m.token = send(m.id).at(0);
    if (status == "viewed") {
      EXPECT_EQ(view(m.token).status, 200);
    } else if (status == "approved") {
      EXPECT_EQ(decide(m.token, "approve").status, 200);
    } else if (status == "declined") {
      EXPECT_EQ(decide(m.token, "decline", "Too much").status, 200);
    } else if (status == "changes_requested" || status == "superseded") {
      EXPECT_EQ(decide(m.token, "request-changes", "Split it").status, 200);
      if (status == "superseded") {
        EXPECT_EQ(action(m.id, "revisions", siteBody()).status, 201);
      }
    } else if (status == "withdrawn") {
      EXPECT_EQ(action(m.id, "withdraw").status, 200);
    }
    if (status == "expired") now_ += 2 * kDay;
    return m;
  };
  // Per action: the answer in each status (0: no link exists to try) and
  // the status it leaves.
  struct Case {
    const char* action;
    std::map<std::string, int> answers;
    const char* leaves;
  };
  // The customer's answers are the same for view and each decision: 0 marks the draft, which has
  // no link to try, and 410 marks any closed request.
  const std::map<std::string, int> customer = {{"draft", 0},        {"sent", 200},     {"viewed", 200},
                                               {"changes_requested", 410}, {"approved", 410}, {"declined", 410},
                                               {"withdrawn", 410},  {"superseded", 410}, {"expired", 410}};
  const std::vector<Case> cases = {
      {"revisions", {{"draft", 409}, {"sent", 409}, {"viewed", 409}, {"changes_requested", 201}, {"approved", 409},
                     {"declined", 409}, {"withdrawn", 409}, {"superseded", 409}, {"expired", 409}}, "superseded"},
      {"send", {{"draft", 200}, {"sent", 409}, {"viewed", 409}, {"changes_requested", 409}, {"approved", 409},
                {"declined", 409}, {"withdrawn", 409}, {"superseded", 409}, {"expired", 409}}, "sent"},
      {"withdraw", {{"draft", 200}, {"sent", 200}, {"viewed", 200}, {"changes_requested", 409}, {"approved", 409},
                    {"declined", 409}, {"withdrawn", 409}, {"superseded", 409}, {"expired", 409}}, "withdrawn"},
      {"view", customer, "viewed"},
      {"approve", customer, "approved"},
      {"decline", customer, "declined"},
      {"request-changes", customer, "changes_requested"},
  };
  const Millis start = now_;
  for (const auto& c : cases)
    for (const auto& [status, expected] : c.answers) {
      SCOPED_TRACE(std::string(c.action) + " in " + status);
      // Every run starts from the same instant, undoing the two days the expired case adds.
      now_ = start;
      const auto m = inStatus(status);
      // Confirms the setup produced the intended status before acting.
      ASSERT_EQ(requestOf(m.id)["status"], status);
      const std::string act = c.action;
      Reply r;
      if (act == "revisions" || act == "send" || act == "withdraw") {
        r = action(m.id, act, act == "revisions" ? siteBody() : json::object());
      } else {
        // Draft runs have no link for the customer actions to try.
        if (expected == 0) continue;
        r = act == "view" ? view(m.token) : decide(m.token, act, "Because");
      }
      EXPECT_EQ(r.status, expected) << r.raw.body;
      // Every refusal leaves the status unchanged and carries an error message.
      if (expected >= 400) {
        EXPECT_EQ(requestOf(m.id)["status"], status) << "a refusal changes nothing";
        EXPECT_FALSE(r.body.value("error", "").empty());
      } else if (act == "revisions") {
        EXPECT_EQ(requestOf(m.id)["status"], c.leaves);
        EXPECT_EQ(r.body["status"], "draft");
      } else {
        EXPECT_EQ(requestOf(m.id)["status"], c.leaves);
      }
    }
  now_ = start;
}

TEST_F(AuthorisationTest, BadRequestsAreRefusedWithNothingWritten) {
  const auto root = rootPool(site_);
  struct Case {
    const char* name;
    json body;
    const char* path;
  };
  // Each case gives the JSON path of the offending field: a dotted name with array indexes, and
  // for duplicate pools the second occurrence. Evidence with a script, data, file or other scheme
  // is refused in any letter case, with a space after the colon or a tab inside the scheme. Free
  // text such as "PO: 1234" passes, as the accepted body below shows.
  const std::vector<Case> cases = {
      {"blank reason", siteBody({{"reason", "   "}}), "reason"},
      {"no lines", body(json::array(), json::array({dana_})), "lines"},
      {"another project's pool", body(json::array({line(rootPool(app2_), 100)}), json::array({dana_})),
       "lines.0.poolId"},
      {"another client's pool", body(json::array({line(rootPool(globexWork_), 100)}), json::array({dana_})),
       "lines.0.poolId"},
      {"unknown pool", body(json::array({line(newUuid(), 100)}), json::array({dana_})), "lines.0.poolId"},
      {"zero increase", body(json::array({line(root, 0)}), json::array({dana_})), "lines.0.requestedIncreaseMinor"},
      {"negative increase", body(json::array({line(root, -500)}), json::array({dana_})),
       "lines.0.requestedIncreaseMinor"},
      {"duplicate pools", body(json::array({line(root, 100), line(root, 200)}), json::array({dana_})),
       "lines.1.poolId"},
      {"expiry in the past", siteBody({{"expiresAt", formatInstant(now_ - 1000)}}), "expiresAt"},
      {"another client's project", siteBody({{"projectId", globexWork_.id}}), "projectId"},
      {"approver whose grant lapsed", siteBody({{"approverContactIds", {lapsed_}}}), "approverContactIds.0"},
      {"approver whose grant starts tomorrow", siteBody({{"approverContactIds", {future_}}}), "approverContactIds.0"},
      {"contact without the approver capability", siteBody({{"approverContactIds", {viewer_}}}),
       "approverContactIds.0"},
      {"approver on another project only", siteBody({{"approverContactIds", {otherApp_}}}), "approverContactIds.0"},
      {"another client's contact", siteBody({{"approverContactIds", {stranger_}}}), "approverContactIds.0"},
      {"evidence with a script scheme", siteBody({{"evidenceUrls", {"javascript:alert(1)"}}}), "evidenceUrls.0"},
      {"a script scheme followed by a space", siteBody({{"evidenceUrls", {"javascript: alert(1)"}}}),
       "evidenceUrls.0"},
      {"a script scheme in capitals", siteBody({{"evidenceUrls", {"https://a.test", "JavaScript: alert(1)"}}}),
       "evidenceUrls.1"},
      {"a script scheme split by a tab", siteBody({{"evidenceUrls", {"java\tscript: alert(1)"}}}), "evidenceUrls.0"},
      {"a data address", siteBody({{"evidenceUrls", {"data: text/html,<script>alert(1)</script>"}}}),
       "evidenceUrls.0"},
      {"a vbscript address", siteBody({{"evidenceUrls", {"vbscript: msgbox(1)"}}}), "evidenceUrls.0"},
      {"a local file", siteBody({{"evidenceUrls", {"file: ///etc/passwd"}}}), "evidenceUrls.0"},
      {"another scheme", siteBody({{"evidenceUrls", {"ftp:x"}}}), "evidenceUrls.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = create(c.body, manager_);
    EXPECT_EQ(r.status, 400) << r.raw.body;
    EXPECT_EQ(r.body.value("path", ""), c.path) << r.raw.body;
  }
  // None of the refusals wrote a request, a line or a commercial event.
  EXPECT_EQ(count("SELECT COUNT(*) FROM authorisation_requests"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM authorisation_request_lines"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM commercial_events"), 0);

  // The same body with an in-force approver is fine: evidence lines are
  // trimmed and blank ones dropped, amounts frozen.
  auto ok = create(siteBody({{"evidenceUrls", {" https://a.test/x ", "", "PO: 1234", "Ticket: 42"}}, {"message", "  Hi  "}}),
                   manager_);
  ASSERT_EQ(ok.status, 201) << ok.raw.body;
  EXPECT_EQ(ok.body["evidenceUrls"], json({"https://a.test/x", "PO: 1234", "Ticket: 42"}));
  EXPECT_EQ(ok.body["message"], "Hi");
  EXPECT_EQ(ok.body["revisionNumber"], 1);
  // Amounts are fixed when the request is made: current limit 0, fees used 30000, proposed 0 +
  // 250000 = 250000.
  EXPECT_EQ(ok.body["lines"][0]["currentLimitMinor"], 0);
  EXPECT_EQ(ok.body["lines"][0]["feesUsedMinor"], 30000);
  EXPECT_EQ(ok.body["lines"][0]["proposedLimitMinor"], 250000);
  EXPECT_EQ(ok.body["lines"][0]["scopeName"], "Site");
}

TEST_F(AuthorisationTest, RevisionsFollowTheRequestTheyReplace) {
  // Each step a second apart, so the activity log's order is the steps'.
  const auto first = draft();
  now_ += 1000;
  const auto token = send(first).at(0);
  now_ += 1000;
  ASSERT_EQ(decide(token, "request-changes", "Split design out").status, 200);
  now_ += 1000;

  // A revision body naming another project is refused with 400.
  auto elsewhere = action(first, "revisions", body(json::array({line(rootPool(app2_), 100)}), json::array(),
                                                   {{"projectId", app2_.id}}));
  EXPECT_EQ(elsewhere.status, 400) << "a revision stays on its project";
  auto second = action(first, "revisions", siteBody());
  ASSERT_EQ(second.status, 201) << second.raw.body;
  EXPECT_EQ(second.body["revisionNumber"], 2);
  EXPECT_EQ(second.body["supersedesRequestId"], first);
  EXPECT_EQ(second.body["status"], "draft");
  EXPECT_EQ(requestOf(first)["status"], "superseded");
  // A request that is already superseded cannot be revised again.
  EXPECT_EQ(action(first, "revisions", siteBody()).status, 409) << "revised once only";

  const std::string id = second.body["id"];
  now_ += 1000;
  const auto v2 = send(id).at(0);
  now_ += 1000;
  ASSERT_EQ(decide(v2, "request-changes", "Still too much").status, 200);
  now_ += 1000;
  auto third = action(id, "revisions", siteBody());
  ASSERT_EQ(third.status, 201);
  EXPECT_EQ(third.body["revisionNumber"], 3);

  // The activity log tells the story, newest first, with who did what.
  const auto activity = dashboard(manager_)["commercialActivity"];
  // At least six events are expected: the drafts, the sends, the change requests and the
  // revisions.
  ASSERT_GE(activity.size(), 6u);
  EXPECT_EQ(activity[0]["summary"], "Revision 3 drafted to replace revision 2");
  EXPECT_EQ(activity[0]["actorName"], "Person manager@alpha.test");
  bool sentToDana = false;
  for (const auto& e : activity) sentToDana |= e["summary"] == "Revision 2 sent to Dana Whitfield";
  EXPECT_TRUE(sentToDana) << activity.dump();
}

TEST_F(AuthorisationTest, CreateReplaysByKeyAndSendReissuesLinks) {
  // The same key with the same body replays the original creation.
  auto b = siteBody({{"idempotencyKey", "4d7c3a1e-8d2b-4f4e-9a51-0c6f0b7a9e11"}});
  auto first = create(b, manager_);
  // The replay answers 201 with the first request's id and creates no second row.
  auto again = create(b, manager_);
  ASSERT_EQ(first.status, 201);
  EXPECT_EQ(again.status, 201);
  EXPECT_EQ(again.body["id"], first.body["id"]);
  EXPECT_EQ(count("SELECT COUNT(*) FROM authorisation_requests"), 1);
  b["reason"] = "Another reason";
  // Reusing the key with a changed body is refused with 422.
  EXPECT_EQ(create(b, manager_).status, 422) << "the same key for another body";

  const std::string id = first.body["id"];
  const json key = {{"idempotencyKey", "9b0e1f6a-2c3d-4e5f-8a7b-6c5d4e3f2a10"}};
  const auto firstLinks = send(id, key);
  ASSERT_EQ(firstLinks.size(), 1u);
  // A send retried with the same key before the link is opened returns 200 with a new token and
  // voids the earlier one.
  auto retried = action(id, "send", key);
  ASSERT_EQ(retried.status, 200) << retried.raw.body;
  EXPECT_EQ(retried.raw.get("Cache-Control"), "no-store");
  const auto fresh = tokenOf(retried.body["decisionLinks"][0]["url"]);
  EXPECT_NE(fresh, firstLinks[0]) << "secrets are not stored, so a retry cannot replay them";
  EXPECT_EQ(view(firstLinks[0]).status, 410) << "the earlier link is void";
  EXPECT_EQ(view(fresh).status, 200);
  // Opened by the customer: a late retry must not void the link in use.
  auto late = action(id, "send", key);
  EXPECT_EQ(late.status, 409) << late.raw.body;
  EXPECT_EQ(view(fresh).status, 200) << "the opened link still works";
  // After the link is opened, a send with any key or no key is refused with 409.
  EXPECT_EQ(action(id, "send", {{"idempotencyKey", newUuid()}}).status, 409) << "another key is another send";
  EXPECT_EQ(action(id, "send").status, 409);
}

TEST_F(AuthorisationTest, SendNeedsApproversStillAuthorised) {
  // Saving a draft with no approvers is allowed; only sending needs one.
  auto noApprovers = create(body(json::array({line(rootPool(site_), 100)}), json::array()), manager_);
  ASSERT_EQ(noApprovers.status, 201) << "a draft may be saved without approvers";
  auto refused = action(noApprovers.body["id"], "send");
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.body["error"], "Assign a currently authorised customer approver before sending.");

  const auto id = draft();
  store_->write([&](Tx& tx) {
    // The first approver's grant now ends at now_, so it is no longer in force at now_: the end
    // instant is excluded.
    auto c = *tx.contacts().find(w_.orgA, dana_);
    tx.contacts().replaceAccess(c, {}, {{site_.id, "", {"authorisation_approver"}, now_ - kDay, now_}}, now_);
  });
  auto lapsed = action(id, "send");
  EXPECT_EQ(lapsed.status, 409) << lapsed.raw.body;
  EXPECT_EQ(requestOf(id)["status"], "draft");
  // The refused send created no links.
  EXPECT_EQ(count("SELECT COUNT(*) FROM authorisation_links"), 0);
}

TEST_F(AuthorisationTest, LinksAreIssuedOnTheWebOriginAndOnlyTheirDigestIsStored) {
  const auto id = draft();
  auto sent = action(id, "send");
  ASSERT_EQ(sent.status, 200);
  const auto& link = sent.body["decisionLinks"][0];
  EXPECT_EQ(link["identityId"], dana_);
  EXPECT_EQ(link["name"], "Dana Whitfield");
  EXPECT_EQ(link["email"], "dana@acme.test");
  const std::string url = link["url"];
  const std::string prefix = std::string(kOrigin) + "/customer-authorisations/";
  // rfind(prefix, 0) == 0 means the URL starts with the configured origin.
  ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
  const auto token = url.substr(prefix.size());
  EXPECT_EQ(token.size(), 43u) << "256 bits, URL-safe base64";
  EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);
  // Only the token's SHA-256, in hex, is stored.
  EXPECT_EQ(count("SELECT COUNT(*) FROM authorisation_links WHERE token_sha256 = '" + sha256Hex(token) + "'"), 1);
  // Logged paths show [token] in place of the secret, on both the API and the page route.
  EXPECT_EQ(http::loggablePath("/api/clients/customer-authorisations/" + token + "/decision"),
            "/api/clients/customer-authorisations/[token]/decision");
  EXPECT_EQ(http::loggablePath("/customer-authorisations/" + token), "/customer-authorisations/[token]");

  // The file check below reads SQLite's files, so it does not run under Postgres.
  if (db_->postgres()) GTEST_SKIP() << "the file check reads SQLite's files";
  // The database and its write-ahead log hold neither the token nor the
  // hex of its bytes.
  std::string bytes;
  // Reads the main database file and its write-ahead log into one buffer.
  for (const auto* suffix : {"", "-wal"}) {
    std::ifstream in(db_->target() + suffix, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    bytes += s.str();
  }
  ASSERT_FALSE(bytes.empty());
  // Finding the stored digest shows the bytes read are from the database that was written.
  ASSERT_NE(bytes.find(sha256Hex(token)), std::string::npos) << "the file read is the one written";
  EXPECT_EQ(bytes.find(token), std::string::npos);
  std::string raw, hex;
  {
    // Decodes URL-safe base64 by mapping - and _ to + and /. Each character adds 6 bits, and a
    // byte is emitted whenever 8 bits are buffered. 43 × 6 = 258 bits yields 32 bytes, and the 2
    // leftover bits are dropped.
    std::string b64 = token;
    std::replace(b64.begin(), b64.end(), '-', '+');
    std::replace(b64.begin(), b64.end(), '_', '/');
    static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    unsigned buffer = 0;
    int bits = 0;
    for (char c : b64) {
      // Only the low bits still waiting in buffer are read; higher ones may shift out harmlessly.
      buffer = (buffer << 6) | static_cast<unsigned>(kAlphabet.find(c));
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        raw.push_back(static_cast<char>((buffer >> bits) & 0xff));
      }
    }
    // Turns the raw bytes into lowercase hex, two digits per byte.
    for (unsigned char c : raw) {
      static const char* kHex = "0123456789abcdef";
      hex.push_back(kHex[c >> 4]);
      hex.push_back(kHex[c & 15]);
    }
  }
  ASSERT_EQ(raw.size(), 32u);
  // Neither the raw bytes nor their hex appear in either file.
  EXPECT_EQ(bytes.find(hex), std::string::npos);
  EXPECT_EQ(bytes.find(raw), std::string::npos);
}

TEST_F(AuthorisationTest, PublicReadShowsTheCustomerMessageAndMarksTheRequestViewed) {
  const auto withMessage = draft({{"message", "Please approve the extra sprint"}});
  const auto token = send(withMessage).at(0);
  auto r = view(token);
  ASSERT_EQ(r.status, 200) << r.raw.body;
  EXPECT_EQ(r.raw.get("Cache-Control"), "no-store");
  EXPECT_EQ(r.body["clientName"], "Acme");
  EXPECT_EQ(r.body["projectName"], "Site");
  EXPECT_EQ(r.body["message"], "Please approve the extra sprint");
  // When a message is set, the internal reason is not shown to the customer at all.
  EXPECT_TRUE(r.body["reason"].is_null()) << "the internal reason stays internal when there is a message";
  EXPECT_EQ(r.raw.body.find("More design work"), std::string::npos);
  EXPECT_EQ(r.body["approverName"], "Dana Whitfield");
  EXPECT_EQ(r.body["approverEmail"], "dana@acme.test");
  // The customer sees lines by scope, with no pool ids: current 0, increase 250000, proposed
  // 250000 and fees used 30000.
  EXPECT_EQ(r.body["lines"], json::parse(R"([{"scopeId":")" + pools(site_)[0].scopeId +
                                         R"(","scopeName":"Site","currency":"USD","currentLimitMinor":0,)"
                                         R"("requestedIncreaseMinor":250000,"proposedLimitMinor":250000,)"
                                         R"("feesUsedMinor":30000}])"));
  EXPECT_EQ(requestOf(withMessage)["status"], "viewed");
  const auto viewedAt = requestOf(withMessage)["viewedAt"];
  // Read again 60 seconds later, the link still works and viewedAt stays at the first read.
  now_ += 60'000;
  EXPECT_EQ(view(token).status, 200) << "a one-time link is read any number of times until the decision";
  EXPECT_EQ(requestOf(withMessage)["viewedAt"], viewedAt) << "the first read counts";

  const auto withoutMessage = draft();
  auto plain = view(send(withoutMessage).at(0));
  EXPECT_EQ(plain.body["reason"], "More design work than planned");

  // An unknown token gets 404, while a known but closed link gets 410.
  EXPECT_EQ(view(randomToken()).status, 404);
  EXPECT_EQ(decide(randomToken(), "approve").status, 404);
}

TEST_F(AuthorisationTest, DecisionsNeedTheDeclarationAndAReasonToSayNo) {
  const auto token = send(draft()).at(0);
  const std::string path = "/api/clients/customer-authorisations/" + token + "/decision";
  // declarationAccepted must be the boolean true: missing, false and the string "true" are all
  // refused. decline needs a reason, request-changes needs a non-blank one, and an unknown action
  // is refused.
  const std::vector<std::pair<const char*, json>> refused = {
      {"no declaration", {{"action", "approve"}}},
      {"declaration false", {{"action", "approve"}, {"declarationAccepted", false}}},
      {"declaration as text", {{"action", "approve"}, {"declarationAccepted", "true"}}},
      {"decline without reason", {{"action", "decline"}, {"declarationAccepted", true}}},
      {"changes with blank reason", {{"action", "request-changes"}, {"declarationAccepted", true}, {"reason", "  "}}},
      {"unknown action", {{"action", "maybe"}, {"declarationAccepted", true}}},
  };
  for (const auto& [name, b] : refused) {
    SCOPED_TRACE(name);
    EXPECT_EQ(call("POST", path, b.dump()).status, 400);
  }
  // The refused posts did not spend the link.
  EXPECT_EQ(view(token).body["status"], "viewed") << "the link still works";
  // The reason is trimmed before it is stored.
  auto declined = decide(token, "decline", "  Not this quarter ");
  ASSERT_EQ(declined.status, 200) << declined.raw.body;
  EXPECT_EQ(declined.body["status"], "declined");
  EXPECT_EQ(limitOf(rootPool(site_)), 0) << "a declined request changes no limit";
  EXPECT_EQ(dashboard(manager_)["authorisationRequests"][0]["decisionReason"], "Not this quarter");
}

TEST_F(AuthorisationTest, ApprovalRaisesEveryPoolOfTheRequestAndClosesEveryLink) {
  // The phase priced on its own gets a pool of its own.
  std::string phaseScope;
  store_->read([&](Tx& tx) {
    for (const auto& s : tx.commercial().scopes(w_.orgA, site_.id))
      if (s.phaseId) phaseScope = s.id;
  });
  now_ += 1000;
  // Pricing the phase as T&M on its own gives it a pool of its own next to the root's.
  ASSERT_EQ(call("POST", "/api/clients/" + acme_.id + "/commercial-terms",
                 json{{"scopeId", phaseScope}, {"effectiveFrom", formatInstant(now_)},
                      {"pricingModel", "time_and_materials"}, {"billBy", "project"}, {"invoiceBy", "actuals"},
                      {"currency", nullptr}, {"hourlyRateMinor", 12000}, {"fixedFeeMinor", nullptr}},
                 manager_)
                .status,
            201);
  std::string root, phase;
  // Each pool's id goes to root or phase depending on its topology.
  for (const auto& p : pools(site_)) (p.topology == "shared_project" ? root : phase) = p.id;
  ASSERT_FALSE(phase.empty());

  // The root line asks for 250000 with a 400000 forecast and the phase line asks for 75000, with
  // two approvers. Sending returns one token per approver.
  const auto id = create(body(json::array({line(root, 250000, 400000), line(phase, 75000)}),
                              json::array({dana_, erin_})),
                         manager_)
                      .body["id"]
                      .get<std::string>();
  const auto tokens = send(id);
  ASSERT_EQ(tokens.size(), 2u);
  now_ += 1000;
  // The second approver decides, and the response names them.
  auto approved = decide(tokens[1], "approve");
  ASSERT_EQ(approved.status, 200) << approved.raw.body;
  EXPECT_EQ(approved.body["status"], "approved");
  EXPECT_EQ(approved.body["approverName"], "Erin Whitfield");
  // Both limits rise from 0 by their increases.
  EXPECT_EQ(limitOf(root), 250000);
  EXPECT_EQ(limitOf(phase), 75000);
  // Afterwards every link of the request, decided or not, reads as 410 with the already-decided
  // message.
  for (const auto& t : tokens) {
    auto again = view(t);
    EXPECT_EQ(again.status, 410) << "every link of the request is closed";
    EXPECT_EQ(again.body["error"], "A decision has already been recorded for this authorisation request.");
  }
  // The link that decided is spent; the other approver lost to a decision.
  EXPECT_EQ(decide(tokens[1], "approve").status, 410);
  // Deciding through the other approver's link gives 409 ALREADY_DECIDED, and the limit is not
  // raised twice.
  auto late = decide(tokens[0], "approve");
  EXPECT_EQ(late.status, 409) << late.raw.body;
  EXPECT_EQ(late.body["code"], "ALREADY_DECIDED");
  EXPECT_EQ(limitOf(root), 250000) << "applied once";
  const auto request = requestOf(id);
  // The line keeps its forecast, and decidedAt is set.
  EXPECT_EQ(request["lines"][0]["forecastMinor"], 400000);
  EXPECT_FALSE(request["decidedAt"].is_null());
  EXPECT_EQ(dashboard(manager_)["commercialActivity"][0]["summary"], "Revision 1 approved by Erin Whitfield");
}

TEST_F(AuthorisationTest, ApprovalNeverAddsAcrossCurrencies) {
  // Each way the project's currency moves after a request was sent, in
  // turn: its lines are in the currency of the day they were made.
  struct Case {
    const char* name;
    std::string path;
    json change;
    const char* currency;
  };
  // The cases run in order on the same project: the second removes the override the first set.
  const std::vector<Case> cases = {
      {"the project overrides its client's currency", "/api/projects/" + site_.id, {{"currency_override", "EUR"}},
       "EUR"},
      {"the override goes and the client's currency counts", "/api/projects/" + site_.id,
       {{"currency_override", nullptr}}, "USD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case sends a new request in the currency of that moment.
    const auto token = send(draft()).at(0);
    auto moved = call("PATCH", c.path, c.change, admin_);
    ASSERT_EQ(moved.status, 200) << moved.raw.body;
    // While a pool's limit is 0, it follows its project's currency.
    ASSERT_EQ(pools(site_)[0].currency, c.currency) << "a pool with no limit yet follows its project";
    // Approval is refused with CURRENCY_CHANGED and nothing is recorded, so the customer may still
    // decline.
    auto refused = decide(token, "approve");
    EXPECT_EQ(refused.status, 409) << refused.raw.body;
    EXPECT_EQ(refused.body["code"], "CURRENCY_CHANGED");
    EXPECT_EQ(limitOf(rootPool(site_)), 0);
    EXPECT_EQ(view(token).body["status"], "viewed") << "nothing recorded; the customer may still decline";
  }

  // The client changes currency (Acme has a fixed fee, so Globex does).
  const auto pool = rootPool(globexWork_);
  auto made = call("POST", base(globex_),
                   body(json::array({line(pool, 1000)}), json::array({stranger_}), {{"projectId", globexWork_.id}}),
                   manager_);
  ASSERT_EQ(made.status, 201) << made.raw.body;
  const std::string id = made.body["id"];
  auto sent = call("POST", base(globex_) + "/" + id + "/send", json::object(), manager_);
  ASSERT_EQ(sent.status, 200) << sent.raw.body;
  const auto token = tokenOf(sent.body["decisionLinks"][0]["url"]);
  // The client moves to USD after sending, so the pool follows and approval is refused the same
  // way.
  auto moved = call("PATCH", "/api/clients/" + globex_.id, json{{"currency", "USD"}}, admin_);
  ASSERT_EQ(moved.status, 200) << moved.raw.body;
  EXPECT_EQ(pools(globexWork_)[0].currency, "USD") << "a pool with no limit yet follows its client";
  auto refused = decide(token, "approve");
  EXPECT_EQ(refused.status, 409) << refused.raw.body;
  EXPECT_EQ(refused.body["code"], "CURRENCY_CHANGED");
  EXPECT_EQ(limitOf(pool), 0);
}

TEST_F(AuthorisationTest, AuthorisedLimitsKeepTheProjectsCurrency) {
  // Once a limit is authorised, the project's currency is locked.
  ASSERT_EQ(decide(send(draft()).at(0), "approve").status, 200);
  ASSERT_EQ(limitOf(rootPool(site_)), 250000);
  // Setting a different override is refused with PROJECT_CURRENCY_LOCKED, and the project is left
  // as it was.
  auto refused = call("PATCH", "/api/projects/" + site_.id, json{{"currency_override", "EUR"}}, admin_);
  EXPECT_EQ(refused.status, 409) << refused.raw.body;
  EXPECT_EQ(refused.body["code"], "PROJECT_CURRENCY_LOCKED");
  store_->read([&](Tx& tx) {
    const auto p = tx.work().project(w_.orgA, site_.id);
    EXPECT_FALSE(p->currencyOverride) << "nothing written";
    EXPECT_EQ(p->effectiveCurrency, "USD");
  });
  EXPECT_EQ(pools(site_)[0].currency, "USD");
  // Naming the currency the project already has is accepted.
  auto same = call("PATCH", "/api/projects/" + site_.id, json{{"currency_override", "USD"}}, admin_);
  EXPECT_EQ(same.status, 200) << "naming the currency it already has changes nothing" << same.raw.body;
  // The client's currency is locked the same way.
  EXPECT_EQ(call("PATCH", "/api/clients/" + acme_.id, json{{"currency", "EUR"}}, admin_).body["code"],
            "CLIENT_CURRENCY_LOCKED");
}

TEST_F(AuthorisationTest, ApprovalRaisesOnlyPoolsTheTermsStillCallFor) {
  const auto root = rootPool(site_);
  const auto token = send(draft()).at(0);
  std::string rootScope;
  for (const auto& p : pools(site_))
    if (p.id == root) rootScope = p.scopeId;
  now_ += 1000;
  // The root scope switches to a fixed fee after the request was sent.
  auto terms = call("POST", "/api/clients/" + acme_.id + "/commercial-terms",
                    json{{"scopeId", rootScope}, {"effectiveFrom", formatInstant(now_)},
                         {"pricingModel", "fixed_fee"}, {"billBy", "none"}, {"invoiceBy", "completion"},
                         {"currency", nullptr}, {"hourlyRateMinor", nullptr}, {"fixedFeeMinor", 900000}},
                    manager_);
  ASSERT_EQ(terms.status, 201) << terms.raw.body;
  // Approval is refused with POOL_NOT_TIME_AND_MATERIALS and the limit stays 0, but a decline is
  // still accepted.
  auto refused = decide(token, "approve");
  EXPECT_EQ(refused.status, 409) << refused.raw.body;
  EXPECT_EQ(refused.body["code"], "POOL_NOT_TIME_AND_MATERIALS");
  EXPECT_EQ(limitOf(root), 0);
  EXPECT_EQ(view(token).body["status"], "viewed") << "nothing recorded";
  EXPECT_EQ(decide(token, "decline", "Fixed fee now").status, 200) << "the customer may still say no";
}

TEST_F(AuthorisationTest, EveryAnswerOfTheCustomerRoutesIsUncached) {
  const auto id = draft();
  // One link is voided by withdrawal and a second one is left live.
  const auto withdrawn = send(id).at(0);
  ASSERT_EQ(action(id, "withdraw").status, 200);
  const auto live = send(draft()).at(0);
  const std::string root = "/api/clients/customer-authorisations/";
  struct Case {
    const char* name;
    const char* method;
    std::string path;
    std::string body;
    int status;
  };
  const json approve = {{"action", "approve"}, {"declarationAccepted", true}};
  // Not-found, closed-link and bad-body errors, and a plain read, must all carry Cache-Control:
  // no-store.
  const std::vector<Case> cases = {
      {"unknown link", "GET", root + "nope", "", 404},
      {"unknown link decided", "POST", root + "nope/decision", approve.dump(), 404},
      {"withdrawn link", "GET", root + withdrawn, "", 410},
      {"withdrawn link decided", "POST", root + withdrawn + "/decision", approve.dump(), 410},
      {"no declaration", "POST", root + live + "/decision", json{{"action", "approve"}}.dump(), 400},
      {"a read", "GET", root + live, "", 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = call(c.method, c.path, c.body);
    EXPECT_EQ(r.status, c.status) << r.raw.body;
    EXPECT_EQ(r.raw.get("Cache-Control"), "no-store");
  }
}

TEST_F(AuthorisationTest, OfTwoSimultaneousDecisionsOnlyOneCounts) {
  const auto root = rootPool(site_);
  // Three rounds on the same root pool. before is taken each round because approvals add up.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const auto before = limitOf(root);
    const auto id = create(body(json::array({line(root, 1000)}), json::array({dana_, erin_})), manager_)
                        .body["id"]
                        .get<std::string>();
    const auto tokens = send(id);
    ASSERT_EQ(tokens.size(), 2u);
    // The latch releases both threads at once, so the two decisions race.
    std::latch go(2);
    int statuses[2] = {0, 0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
      threads.emplace_back([&, i] {
        go.arrive_and_wait();
        // Thread 0 approves and thread 1 declines with a reason.
        statuses[i] = decide(tokens[static_cast<std::size_t>(i)], i == 0 ? "approve" : "decline", "No").status;
      });
    for (auto& t : threads) t.join();
    // Exactly one decision wins with 200 and the other gets 409.
    EXPECT_EQ(std::min(statuses[0], statuses[1]), 200) << statuses[0] << " " << statuses[1];
    EXPECT_EQ(std::max(statuses[0], statuses[1]), 409) << statuses[0] << " " << statuses[1];
    const auto status = requestOf(id)["status"];
    // The limit rises by 1000 only when the approval won.
    EXPECT_EQ(limitOf(root) - before, status == "approved" ? 1000 : 0);
    // Exactly one decision event is recorded for the request.
    EXPECT_EQ(count("SELECT COUNT(*) FROM commercial_events WHERE request_id = '" + id +
                    "' AND event_type IN ('authorisation_request_approved','authorisation_request_declined')"),
              1);
  }
}

TEST_F(AuthorisationTest, WithdrawnAndExpiredLinksAreGone) {
  const auto id = draft();
  const auto token = send(id).at(0);
  ASSERT_EQ(action(id, "withdraw").status, 200);
  auto gone = view(token);
  // A withdrawn request's link is gone, with its own message.
  EXPECT_EQ(gone.status, 410);
  EXPECT_EQ(gone.body["error"], "This authorisation request was withdrawn and its link no longer works.");

  // Without an expiry a sent request lapses 30 days after sending.
  const Millis sentAt = now_;
  const auto lapsing = draft();
  const auto lapsingToken = send(lapsing).at(0);
  // One millisecond before 30 days after sending, the link still reads.
  now_ = sentAt + 30 * kDay - 1;
  EXPECT_EQ(view(lapsingToken).status, 200);
  // At exactly 30 days the request counts as expired.
  now_ = sentAt + 30 * kDay;
  EXPECT_EQ(requestOf(lapsing)["status"], "expired") << "read as expired before anything stores it";
  // Reading the link returns 410 and stores the expired status, which also appears in the activity
  // log.
  auto expired = view(lapsingToken);
  EXPECT_EQ(expired.status, 410);
  EXPECT_EQ(expired.body["error"], "This authorisation request has expired.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM authorisation_requests WHERE status = 'expired'"), 1) << "stored on touch";
  EXPECT_EQ(dashboard(manager_)["commercialActivity"][0]["summary"], "Revision 1 expired");
  // A decision on the expired link is refused and no limit changes.
  EXPECT_EQ(decide(lapsingToken, "approve").status, 410);
  EXPECT_EQ(limitOf(rootPool(site_)), 0);

  // A link whose approver was deleted, or lost the grant, is gone too.
  now_ = sentAt + 31 * kDay;
  // The clock is 31 days in, and this new request is sent to the first approver, whose contact is
  // then deleted.
  const auto other = send(draft()).at(0);
  ASSERT_EQ(call("DELETE", "/api/clients/contacts/" + dana_, "", admin_).status, 204);
  EXPECT_EQ(view(other).status, 410);
}

TEST_F(AuthorisationTest, MembersSeeNoMoneyAndChangeNothing) {
  const auto id = draft();
  send(id);
  const auto seen = dashboard(member_);
  // A member's dashboard shows empty pools, requests and activity, and no prepare capability.
  for (const char* key : {"authorisationPools", "authorisationRequests", "commercialActivity"})
    EXPECT_EQ(seen[key], json::array()) << key;
  EXPECT_TRUE(dashboard(manager_)["capabilities"]["canPrepareAuthorisationRequest"]);
  EXPECT_FALSE(seen["capabilities"]["canPrepareAuthorisationRequest"]);
  // Creating, revising, sending and withdrawing are each refused to a member with 403.
  const std::vector<std::pair<std::string, json>> writes = {
      {base(acme_), siteBody()},
      {base(acme_) + "/" + id + "/revisions", siteBody()},
      {base(acme_) + "/" + id + "/send", json::object()},
      {base(acme_) + "/" + id + "/withdraw", json::object()},
  };
  for (const auto& [path, b] : writes) {
    SCOPED_TRACE(path);
    EXPECT_EQ(call("POST", path, b, member_).status, 403);
  }
  // The refused writes left the request sent.
  EXPECT_EQ(requestOf(id)["status"], "sent");
  // Another client's path does not reach this client's request.
  EXPECT_EQ(call("POST", base(globex_) + "/" + id + "/withdraw", json::object(), manager_).status, 404);
}

TEST_F(AuthorisationTest, SummaryCountsWhatNeedsTheFirmsAttention) {
  const Millis first = now_;
  // The requests are made a second apart: an unsent draft; one expiring in 3 days; one with the
  // 30-day default; one sent back with changes asked; and a withdrawn draft.
  draft();  // a draft to send
  now_ += 1000;
  const auto sentOne = draft({{"expiresAt", formatInstant(now_ + 3 * kDay)}});
  send(sentOne);  // expires within the week
  now_ += 1000;
  send(draft());  // 30 days to go
  now_ += 1000;
  const auto back = draft();
  ASSERT_EQ(decide(send(back).at(0), "request-changes", "Split").status, 200);
  now_ += 1000;
  const auto done = draft();
  ASSERT_EQ(action(done, "withdraw").status, 200);

  const auto summary = call("GET", "/api/clients/summary", "", manager_);
  ASSERT_EQ(summary.status, 200);
  json acme;
  for (const auto& c : summary.body)
    if (c["clientId"] == acme_.id) acme = c;
  // Attention counts 3: the unsent draft, the changes asked for, and the one expiring within the
  // week.
  EXPECT_EQ(acme["authorisationAttentionCount"], 3) << "the draft, the changes asked for, the one expiring soon";
  // Sent counts 2, the two requests still awaiting the customer. The one sent back is not counted.
  EXPECT_EQ(acme["sentAuthorisationRequestCount"], 2);
  // The oldest request is the first draft, made at the starting instant.
  EXPECT_EQ(acme["oldestAuthorisationRequestAt"], formatInstant(first));
  EXPECT_EQ(acme["lastActivityAt"], formatInstant(now_)) << "the withdrawal is the newest activity";

  const auto forMember = call("GET", "/api/clients/summary", "", member_).body;
  for (const auto& c : forMember)
    if (c["clientId"] == acme_.id) {
      // A member sees no attention count and no oldest date.
      EXPECT_EQ(c["authorisationAttentionCount"], 0);
      EXPECT_TRUE(c["oldestAuthorisationRequestAt"].is_null());
    }

  // Four days on, the 3-day expiry has passed: sent drops to 1 and attention to 2.
  now_ += 4 * kDay;  // the week's one has expired: no longer open
  const auto later = call("GET", "/api/clients/summary", "", manager_).body;
  for (const auto& c : later)
    if (c["clientId"] == acme_.id) {
      EXPECT_EQ(c["sentAuthorisationRequestCount"], 1);
      EXPECT_EQ(c["authorisationAttentionCount"], 2);
    }
}

TEST_F(AuthorisationTest, TheClientsSwitchClosesTheRoutesAndTheLinks) {
  const auto token = send(draft()).at(0);
  // With the clients feature off, the customer link answers 404 and creation 403.
  setFeature("clients", false);
  EXPECT_EQ(view(token).status, 404);
  EXPECT_EQ(decide(token, "approve").status, 404);
  EXPECT_EQ(create(siteBody(), manager_).status, 403);
  setFeature("clients", true);
  // Turning the feature back on revives the same link, so the switch hides links without voiding
  // them.
  EXPECT_EQ(view(token).status, 200);
}

}  // namespace
}  // namespace velmora::testing

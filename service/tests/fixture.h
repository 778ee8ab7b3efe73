/*
 * Provides the fixture for service tests: each test gets its own temporary directory and database,
 * a Store opened on it, and an App whose clock reads the fixture's now_ field, so a test moves
 * time by assigning to it. SetUp seeds a World of two organisations, five users, projects, tasks,
 * phases and a work item, and SignedInTest adds access tokens for three of those users by running
 * the full desktop sign-in. Requests go through call or callOn straight into App::handle, and each
 * reply comes back with its status, parsed JSON and raw response. TearDown releases the app, store
 * and database in reverse order of creation before deleting the directory.
 */
#pragma once
// An in-process Service on a fresh database, a clock the test moves, and a
// small workspace: two organisations, three roles, projects and activities.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>

#include "api/app.h"
#include "storage/store.h"
#include "test_database.h"
#include "util/crypto.h"

namespace velmora::testing {

using nlohmann::json;

// The body is parsed without exceptions in callOn, so an empty or non-JSON reply gives a discarded
// json value instead of aborting the test; raw keeps the headers and unparsed text.
struct Reply {
  int status = 0;
  json body;
  http::Response raw;
};

struct Tokens {
  std::string access, refresh;
};

// Must be called while a test is running, since the current test's info is dereferenced; suite and
// test names plus the process id give each test and each concurrent process its own directory,
// cleared of any leftovers first.
inline std::string tempPath(const std::string& stem) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  auto dir = std::filesystem::temp_directory_path() /
             ("velmora-" + stem + "-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

// Filled once by seedWorld; tests use these records' ids to build requests and to assert on
// results.
struct World {
  std::string orgA, orgB;
  User admin, manager, member, outsider, otherOrgUser;
  Project project, archivedProject, otherProject, nonBillable;
  Task design, archivedTask, otherTask, defaultTask;
  Phase phase, detachedPhase;
  WorkItem rowItem;
};

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initCrypto();
    dir_ = tempPath("svc");
    // The app is built last because it is handed the opened store, and seedWorld writes through
    // that store after both exist.
    db_ = std::make_unique<TestDatabase>(dir_ + "/service.db");
    store_ = openStore(db_->target(), 2);
    app_ = std::make_unique<api::App>(*store_, appConfig());
    seedWorld();
  }
  api::AppConfig appConfig() {
    api::AppConfig config;
    // The lambda reads now_ on every call, so changing now_ mid-test changes the time the app sees
    // on its next request.
    config.clock = [this] { return now_; };
    config.secrets = std::make_shared<const security::SecretBox>(security::SecretBox::generate());
    config.webRoot = dir_ + "/web";
    config.downloadsDir = dir_ + "/downloads";
    config.devSignIn = true;  // the tests sign in through the development page
    return config;
  }

  // Reversing the order of SetUp means nothing built over the store or database outlives it.
  void TearDown() override {
    app_.reset();
    store_.reset();
    db_.reset();
    std::filesystem::remove_all(dir_);
  }

  Reply call(const std::string& method, const std::string& target, const std::string& body = "",
             const std::string& token = "", std::map<std::string, std::string> headers = {}) {
    return callOn(*app_, method, target, body, token, std::move(headers));
  }
  // The same call answered by another Service, such as a second process on
  // the same database.
  Reply callOn(api::App& app, const std::string& method, const std::string& target, const std::string& body = "",
               const std::string& token = "", std::map<std::string, std::string> headers = {}) {
    http::Request req;
    req.method = method;
    http::splitTarget(target, req);
    req.body = body;
    req.headers = std::move(headers);
    req.remote = remote_;
    // A default host is added unless the caller supplied one, and a non-empty token becomes a
    // bearer authorisation header; an empty token sends the request unauthenticated.
    if (!req.headers.count("host")) req.headers["host"] = "127.0.0.1:8787";
    if (!token.empty()) req.headers["authorization"] = "Bearer " + token;
    Reply r;
    r.raw = app.handle(req);
    r.status = r.raw.status;
    r.body = json::parse(r.raw.body, nullptr, false);
    return r;
  }
  // The constraint admits only an nlohmann json body, which is serialised with dump; strings and
  // string literals stay on the overload above, and this form needs the token passed explicitly.
  template <typename J, typename = std::enable_if_t<std::is_same_v<J, json>>>
  Reply call(const std::string& method, const std::string& target, const J& body, const std::string& token) {
    return call(method, target, body.dump(), token);
  }

  // The desktop sign-in, end to end: page, form, code, exchange.
  std::string signInCode(const std::string& email, const std::string& challenge,
                         const std::string& client = "desktop") {
    // The page must answer 200 and contain the form's hidden attempt field, whose value the posted
    // form sends back together with the email.
    auto page = call("GET", "/api/auth/smartsheet/start?region=us&client=" + client + "&app_challenge=" + challenge);
    EXPECT_EQ(page.status, 200);
    const std::string attempt = attemptToken(page.raw.body);
    auto done = call("POST", "/api/auth/smartsheet/callback",
                     "attempt=" + attempt + "&email=" + http::percentEncode(email), "",
                     {{"origin", "http://127.0.0.1:8787"}});
    // A successful callback redirects with 303 to the app's custom scheme; any other location
    // yields an empty code, which the later exchange then rejects.
    EXPECT_EQ(done.status, 303);
    const std::string location = done.raw.get("Location");
    const std::string prefix = "velmoratime://auth/callback?code=";
    if (location.rfind(prefix, 0) != 0) return "";
    std::string code;
    http::percentDecode(location.substr(prefix.size()), code, false);
    return code;
  }

  Reply exchange(const std::string& code, const std::string& verifier,
                 const std::string& installation = "6f1c2d3e-4a5b-4c6d-8e7f-0a1b2c3d4e5f",
                 const json& deviceName = "Test Mac") {
    json body = {{"code", code}, {"code_verifier", verifier}, {"installation_id", installation}};
    // A null device name leaves the field out of the body altogether, so tests can exchange
    // without one.
    if (!deviceName.is_null()) body["device_name"] = deviceName;
    return call("POST", "/api/auth/native/exchange", body.dump());
  }

  Tokens signIn(const User& user) {
    // The challenge is derived from this verifier, and the same verifier goes to the exchange, so
    // the code can only be redeemed by whoever started the sign-in.
    const std::string verifier = randomToken() + "abc";
    const auto code = signInCode(user.email, proofKeyChallenge(verifier));
    auto r = exchange(code, verifier);
    EXPECT_EQ(r.status, 200) << r.raw.body;
    // value() falls back to empty strings, so a failed exchange gives empty tokens rather than
    // throwing, alongside the status failure above.
    return {r.body.value("access_token", ""), r.body.value("refresh_token", "")};
  }

  static std::string attemptToken(const std::string& html) {
    std::smatch m;
    std::regex re("name=\"attempt\" value=\"([^\"]+)\"");
    // Returns the first attempt field's value in the page, or an empty string when the form has
    // none.
    return std::regex_search(html, m, re) ? m[1].str() : "";
  }

  std::string weekStart(DayNumber day) { return formatDate(weekStartOf(day, 1)); }
  // The UTC day containing now_, so it follows any clock move the test makes.
  std::string today() { return formatDate(utcDayOf(now_)); }

  // Changes the database behind the Service's back, as other features would.
  void sql(const std::string& statement) {
    // A failing statement is recorded as a non-fatal failure and the test carries on, so later
    // assertions still run and report.
    try {
      db_->exec(statement);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }

  void seedWorld();
  // Defaults to one hour on the seeded Website project and Design task; each call gets a fresh
  // idempotency key, so two bodies for the same day are separate entries.
  json entryBody(const std::string& date, std::int64_t seconds = 3600) {
    return {{"project_id", w_.project.id}, {"task_id", w_.design.id}, {"phase_id", nullptr},
            {"work_item_id", nullptr}, {"spent_date", date}, {"hours_seconds", seconds},
            {"notes", "work"}, {"idempotency_key", newUuid()}};
  }

  std::string dir_;
  // Copied into every request's remote address; a test can change it to appear to call from
  // elsewhere.
  std::string remote_ = "127.0.0.1";
  Millis now_ = 1'781'000'000'000;  // Tuesday 2026-06-09, 10:13 UTC
  std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<api::App> app_;
  World w_;
};

// A ServiceTest with the first organisation's admin, manager and member
// signed in.
class SignedInTest : public ServiceTest {
 protected:
  // Each token comes from the real sign-in flow, so these calls fail the test if sign-in itself
  // breaks.
  void SetUp() override {
    ServiceTest::SetUp();
    admin_ = signIn(w_.admin).access;
    manager_ = signIn(w_.manager).access;
    member_ = signIn(w_.member).access;
  }

  std::string admin_, manager_, member_;
};

inline void ServiceTest::seedWorld() {
  // The whole world is written in one transaction, so either all of it is seeded or none.
  store_->write([&](Tx& tx) {
    const auto org = [&](const char* name) {
      Org o;
      o.id = newUuid();
      o.name = name;
      o.createdAt = now_;
      tx.orgs().insertOrg(o);
      return o.id;
    };
    w_.orgA = org("Alpha Co");
    w_.orgB = org("Beta Co");
    // Every user gets an active membership in exactly one organisation; the last flag is stored as
    // the membership's all-projects setting.
    const auto user = [&](const std::string& orgId, const char* email, const char* role, bool allProjects) {
      User u;
      u.id = newUuid();
      u.email = email;
      u.name = std::string("Person ") + email;
      tx.people().insertUser(u);
      tx.people().insertMembership({orgId, u.id, role, allProjects, "active"});
      return u;
    };
    // The outsider shares organisation A but is given no project assignment below, unlike the
    // member and manager.
    w_.admin = user(w_.orgA, "admin@alpha.test", "admin", true);
    w_.manager = user(w_.orgA, "manager@alpha.test", "manager", false);
    w_.member = user(w_.orgA, "member@alpha.test", "member", false);
    w_.outsider = user(w_.orgA, "outsider@alpha.test", "member", false);
    w_.otherOrgUser = user(w_.orgB, "someone@beta.test", "admin", true);

    const auto project = [&](const std::string& orgId, const char* name, const char* type, const char* billBy,
                             bool archived) {
      Project p;
      p.id = newUuid();
      p.orgId = orgId;
      p.name = name;
      p.type = type;
      p.billBy = billBy;
      if (archived) p.archivedAt = now_;
      tx.work().insertProject(p);
      return p;
    };
    w_.project = project(w_.orgA, "Website", "tm", "project", false);
    w_.archivedProject = project(w_.orgA, "Old site", "tm", "project", true);
    w_.nonBillable = project(w_.orgA, "Internal", "non_billable", "none", false);
    w_.otherProject = project(w_.orgB, "Beta project", "tm", "project", false);

    const auto task = [&](const std::string& orgId, const char* name, bool archived, bool isDefault) {
      Task t;
      t.id = newUuid();
      t.orgId = orgId;
      t.name = name;
      t.isDefault = isDefault;
      if (archived) t.archivedAt = now_;
      tx.work().insertTask(t);
      return t;
    };
    w_.design = task(w_.orgA, "Design", false, false);
    w_.archivedTask = task(w_.orgA, "Legacy", true, false);
    w_.defaultTask = task(w_.orgA, "General", false, true);
    w_.otherTask = task(w_.orgB, "Beta task", false, false);

    // Build, at position 0, is attached to Website; Launch, at position 1, is inserted but left
    // unattached.
    w_.phase = {newUuid(), w_.orgA, "Build", 0, std::nullopt};
    w_.detachedPhase = {newUuid(), w_.orgA, "Launch", 1, std::nullopt};
    tx.work().insertPhase(w_.phase);
    tx.work().insertPhase(w_.detachedPhase);
    tx.work().attachPhase(w_.project.id, w_.phase.id, 0);

    // The member and manager are assigned to Website; only the member is also assigned to
    // Internal.
    for (const auto& u : {w_.member, w_.manager})
      tx.work().insertUserAssignment({newUuid(), w_.orgA, w_.project.id, u.id, false, true, std::nullopt,
                                 std::nullopt, std::nullopt, true});
    tx.work().insertUserAssignment({newUuid(), w_.orgA, w_.nonBillable.id, w_.member.id, false, true,
                               std::nullopt, std::nullopt, std::nullopt, true});
    // Design without a phase is allocated as non-billable on this project.
    tx.work().insertTaskAssignment({newUuid(), w_.orgA, w_.project.id, std::nullopt, w_.design.id, false,
                               std::nullopt, std::nullopt, true});

    // The work item sits on Website's Build phase, points at a sheet row, and is assigned to the
    // member only.
    WorkItem wi;
    wi.id = newUuid();
    wi.orgId = w_.orgA;
    wi.projectId = w_.project.id;
    wi.phaseId = w_.phase.id;
    wi.name = "Checkout";
    wi.region = "us";
    wi.sheetId = "111";
    wi.rowId = "222";
    wi.assigneeIds = {w_.member.id};
    tx.work().insertWorkItem(wi);
    w_.rowItem = wi;
  });
}

}  // namespace velmora::testing

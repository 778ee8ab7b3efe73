/*
 * Drives the HTTP API end to end through the SignedInTest fixture. Each test sends requests with
 * call(), using tokens for an admin, a manager, a member and a user from another organisation, and
 * checks status codes, error codes, messages and JSON bodies. Where the API has no route to a
 * state, tests set it directly with sql(): invoice links, approved weeks, archive flags, budgets.
 * They also move the clock now_ forward to drive timers. The areas covered are validation,
 * tenancy, roles, locks, idempotency, timers, features, settings, favourites, targets, sheet-row
 * logging, budgets, preferences, CORS, static files and weekly approvals.
 */
#include <fstream>

#include "fixture.h"

namespace velmora::testing {
namespace {

class ApiTest : public SignedInTest {
 protected:
  // The base SetUp must run first, because it builds w_ and the other tokens that otherOrgUser's
  // sign-in relies on.
  void SetUp() override {
    SignedInTest::SetUp();
    other_ = signIn(w_.otherOrgUser).access;
  }

  // Posts a time entry and expects 201. On failure it records a non-fatal error but still returns
  // the body, so the test can go on.
  json createEntry(const std::string& token, const json& body) {
    auto r = call("POST", "/api/time-entries", body, token);
    EXPECT_EQ(r.status, 201) << r.raw.body;
    return r.body;
  }

  // Token for a user in a different organisation. Their requests should behave as if this
  // organisation's records did not exist.
  std::string other_;
};

// Every error uses one body shape with error, message and code strings, served as JSON. A known
// path with an unsupported method gets 405 rather than 404.
TEST_F(ApiTest, ErrorsUseTheCommonBodyAndJson) {
  auto r = call("GET", "/api/nothing-here", "", member_);
  EXPECT_EQ(r.status, 404);
  EXPECT_TRUE(r.body["error"].is_string());
  EXPECT_TRUE(r.body["message"].is_string());
  EXPECT_TRUE(r.body["code"].is_string());
  EXPECT_NE(r.raw.get("Content-Type").find("json"), std::string::npos);
  EXPECT_EQ(call("PUT", "/api/time-entries", "{}", member_).status, 405);
}

// Each case copies the valid body and breaks one field. The refusal must be a 400 whose message
// contains the given fragment, so the failing field is named. For example, 86401 is one second
// over a day and 2026-02-30 is an impossible date.
TEST_F(ApiTest, MalformedTimeEntryBodiesAreRefusedWith400) {
  const auto valid = entryBody(today());
  struct Case {
    const char* name;
    std::function<std::string()> body;
    const char* messagePart;
  } cases[] = {
      {"not json", [] { return std::string("{\"project_id\":"); }, "not valid JSON"},
      {"array", [] { return std::string("[1,2]"); }, "JSON object"},
      {"hours as text", [&] { auto b = valid; b["hours_seconds"] = "3600"; return b.dump(); }, "hours_seconds must be an integer"},
      {"negative hours", [&] { auto b = valid; b["hours_seconds"] = -1; return b.dump(); }, "at least 0"},
      {"more than a day", [&] { auto b = valid; b["hours_seconds"] = 86401; return b.dump(); }, "at most 86400"},
      {"fractional hours", [&] { auto b = valid; b["hours_seconds"] = 1.5; return b.dump(); }, "whole number"},
      {"impossible date", [&] { auto b = valid; b["spent_date"] = "2026-02-30"; return b.dump(); }, "spent_date must be a date"},
      {"bad uuid", [&] { auto b = valid; b["project_id"] = "42"; return b.dump(); }, "project_id must be a UUID"},
      {"missing activity", [&] { auto b = valid; b.erase("task_id"); return b.dump(); }, "task_id is required"},
      {"notes too long", [&] { auto b = valid; b["notes"] = std::string(5001, 'x'); return b.dump(); }, "at most 5000"},
      {"notes not text", [&] { auto b = valid; b["notes"] = json::object(); return b.dump(); }, "notes must be a string"},
      {"bad idempotency key", [&] { auto b = valid; b["idempotency_key"] = "abc"; return b.dump(); }, "idempotency_key"},
  };
  for (const auto& c : cases) {
    auto r = call("POST", "/api/time-entries", c.body(), member_);
    EXPECT_EQ(r.status, 400) << c.name;
    EXPECT_NE(r.body.value("message", "").find(c.messagePart), std::string::npos) << c.name << ": " << r.raw.body;
  }
  // Query parameters are validated as strictly as bodies: a relative word for a date and an
  // unknown status are both refused.
  EXPECT_EQ(call("GET", "/api/time-entries?from=yesterday", "", member_).status, 400);
  EXPECT_EQ(call("GET", "/api/tasks?status=deleted", "", member_).status, 400);
}

TEST_F(ApiTest, EntriesAreCreatedListedAndBillableFollowsTheRules) {
  // 5400 seconds is an hour and a half.
  auto e = createEntry(member_, entryBody(today(), 5400));
  EXPECT_EQ(e["hoursSeconds"], 5400);
  EXPECT_EQ(e["userId"], w_.member.id);
  EXPECT_EQ(e["billable"], false) << "the allocation of Design on this project is non-billable";
  EXPECT_EQ(e["isRunning"], false);

  auto body = entryBody(today());
  body["project_id"] = w_.nonBillable.id;
  EXPECT_EQ(createEntry(member_, body)["billable"], false);

  auto list = call("GET", "/api/time-entries?from=" + today() + "&to=" + today(), "", member_);
  ASSERT_EQ(list.status, 200);
  EXPECT_EQ(list.body.size(), 2u);
  // Without user_id, the list holds only the caller's own entries, so the manager sees none of the
  // member's. Asking for the member by user_id returns both.
  EXPECT_EQ(call("GET", "/api/time-entries?from=" + today(), "", manager_).body.size(), 0u);
  EXPECT_EQ(call("GET", "/api/time-entries?user_id=" + w_.member.id, "", manager_).body.size(), 2u);

  auto patched = call("PATCH", "/api/time-entries/" + e["id"].get<std::string>(),
                      json{{"hours_seconds", 7200}, {"notes", nullptr}}, member_);
  ASSERT_EQ(patched.status, 200) << patched.raw.body;
  EXPECT_EQ(patched.body["hoursSeconds"], 7200);
  EXPECT_TRUE(patched.body["notes"].is_null());
  EXPECT_EQ(call("DELETE", "/api/time-entries/" + e["id"].get<std::string>(), "", member_).status, 204);
}

// Another organisation's records answer 404, the same as missing ones, in both directions. This
// holds for reads, writes, the project picker and the user filter.
TEST_F(ApiTest, OtherOrganisationsRecordsAreNotFound) {
  const auto mine = createEntry(member_, entryBody(today()));
  const std::string path = "/api/time-entries/" + mine["id"].get<std::string>();
  EXPECT_EQ(call("PATCH", path, json{{"hours_seconds", 1}}, other_).status, 404);
  EXPECT_EQ(call("DELETE", path, "", other_).status, 404);
  EXPECT_EQ(call("GET", "/api/projects/" + w_.project.id, "", other_).status, 404);
  EXPECT_EQ(call("GET", "/api/projects/" + w_.otherProject.id, "", member_).status, 404);
  auto body = entryBody(today());
  body["project_id"] = w_.otherProject.id;
  EXPECT_EQ(call("POST", "/api/time-entries", body, member_).status, 404);
  EXPECT_EQ(call("GET", "/api/time-entries?user_id=" + w_.member.id, "", other_).body.size(), 0u);
  for (const auto& p : call("GET", "/api/projects?status=all", "", member_).body)
    EXPECT_NE(p["id"], w_.otherProject.id);
}

TEST_F(ApiTest, RoleRulesAreEnforced) {
  const auto managersEntry = createEntry(manager_, entryBody(today()));
  // A member changing someone else's entry gets 404, but asking to list another person's entries
  // gets 403. The two refusals differ.
  EXPECT_EQ(call("PATCH", "/api/time-entries/" + managersEntry["id"].get<std::string>(),
                 json{{"hours_seconds", 1}}, member_).status, 404);
  EXPECT_EQ(call("GET", "/api/time-entries?user_id=" + w_.manager.id, "", member_).status, 403);
  EXPECT_EQ(call("PATCH", "/api/orgs/me", json{{"gamification_enabled", false}}, member_).status, 403);
  EXPECT_EQ(call("PATCH", "/api/orgs/me/features", json{{"features", {{"clients", false}}}}, manager_).status, 403);
  EXPECT_EQ(call("PUT", "/api/orgs/me/currencies", json{{"currencies", {"USD"}}}, manager_).status, 403);

  const auto outsider = signIn(w_.outsider).access;
  // The outsider has no allocation on the project, so logging time is refused with NOT_ASSIGNED
  // even though the body is valid.
  auto refused = call("POST", "/api/time-entries", entryBody(today()), outsider);
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.body["code"], "NOT_ASSIGNED");
  auto archived = entryBody(today());
  archived["project_id"] = w_.archivedProject.id;
  EXPECT_EQ(call("POST", "/api/time-entries", archived, admin_).body["code"], "PROJECT_ARCHIVED");
  auto oldTask = entryBody(today());
  oldTask["task_id"] = w_.archivedTask.id;
  // The archived activity gives 409. A phase that is not on the project gives 400, the same rule
  // the allocation tests check.
  EXPECT_EQ(call("POST", "/api/time-entries", oldTask, admin_).status, 409);
  auto wrongPhase = entryBody(today());
  wrongPhase["phase_id"] = w_.detachedPhase.id;
  EXPECT_EQ(call("POST", "/api/time-entries", wrongPhase, admin_).status, 400);
}

// Two locks are checked, an invoice link and an approved week, and each refusal names its reason.
TEST_F(ApiTest, LockedEntriesRefuseWritesWithTheirReason) {
  const auto invoiced = createEntry(member_, entryBody(today()));
  const auto approved = createEntry(member_, entryBody(formatDate(utcDayOf(now_) - 7)));
  // Any non-null invoice_id locks the entry. A random UUID is enough.
  sql("UPDATE time_entries SET invoice_id = '" + newUuid() + "' WHERE id = '" + invoiced["id"].get<std::string>() + "'");
  // Approves the week that holds the entry from seven days ago. The checks below rely on day -6
  // falling in the same approved week.
  sql("INSERT INTO timesheet_approvals (org_id, user_id, week_start, status) VALUES ('" + w_.orgA + "', '" + w_.member.id + "', '" +
      weekStart(utcDayOf(now_) - 7) + "', 'approved')");

  auto r = call("PATCH", "/api/time-entries/" + invoiced["id"].get<std::string>(), json{{"notes", "x"}}, member_);
  EXPECT_EQ(r.status, 409);
  EXPECT_EQ(r.body["code"], "PERIOD_LOCKED");
  EXPECT_EQ(r.body["message"], "This entry is on an invoice and can no longer be changed.");
  r = call("DELETE", "/api/time-entries/" + approved["id"].get<std::string>(), "", member_);
  EXPECT_EQ(r.body["code"], "APPROVAL_LOCKED");
  EXPECT_EQ(r.body["message"], "This week has been approved and can no longer be changed.");
  // Nor can time be moved into, or created in, the approved week.
  EXPECT_EQ(call("POST", "/api/time-entries", entryBody(formatDate(utcDayOf(now_) - 6)), member_).body["code"],
            "APPROVAL_LOCKED");
  const auto open = createEntry(member_, entryBody(today()));
  // Moving an open entry's date into the approved week is refused like creating one there.
  EXPECT_EQ(call("PATCH", "/api/time-entries/" + open["id"].get<std::string>(),
                 json{{"spent_date", formatDate(utcDayOf(now_) - 7)}}, member_).body["code"], "APPROVAL_LOCKED");
}

// A retried POST with the same body, and so the same key, returns the first entry instead of
// adding a second. The same key with a changed body is a 422 conflict.
TEST_F(ApiTest, IdempotencyKeyReturnsTheFirstAnswer) {
  const auto body = entryBody(today());
  auto first = call("POST", "/api/time-entries", body, member_);
  auto retry = call("POST", "/api/time-entries", body, member_);
  EXPECT_EQ(retry.status, 201);
  EXPECT_EQ(retry.body["id"], first.body["id"]);
  EXPECT_EQ(call("GET", "/api/time-entries", "", member_).body.size(), 1u);
  auto changed = body;
  changed["hours_seconds"] = 60;
  EXPECT_EQ(call("POST", "/api/time-entries", changed, member_).status, 422);
  // Keys belong to their caller: another person's same key is a new request.
  EXPECT_EQ(call("POST", "/api/time-entries", body, manager_).status, 201);
}

TEST_F(ApiTest, TimerRunsOneAtATimeAndStopsWithElapsedTime) {
  json start = {{"project_id", w_.project.id}, {"task_id", w_.design.id}, {"phase_id", w_.phase.id},
                {"spent_date", today()}, {"notes", nullptr}, {"hours_seconds", 600}};
  // hours_seconds on start backdates the timer: 600 s puts timerStartedAt at now_ - 600000 ms.
  auto started = call("POST", "/api/time-entries/timer/start", start, member_);
  ASSERT_EQ(started.status, 201) << started.raw.body;
  EXPECT_EQ(started.body["isRunning"], true);
  EXPECT_EQ(started.body["timerStartedAt"], formatInstant(now_ - 600000));

  auto again = call("POST", "/api/time-entries/timer/start", start, member_);
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.body["message"], "A timer is already running");
  EXPECT_EQ(call("GET", "/api/time-entries/timer/current", "", member_).body["id"], started.body["id"]);
  // The manager has no timer, so the current-timer read answers JSON null rather than an error.
  EXPECT_TRUE(call("GET", "/api/time-entries/timer/current", "", manager_).body.is_null());

  // Advancing 90000 ms adds 90 s to the backdated 600, so the stop records 690 seconds.
  now_ += 90'000;
  auto stopped = call("POST", "/api/time-entries/timer/stop", "{}", member_);
  ASSERT_EQ(stopped.status, 200);
  EXPECT_EQ(stopped.body["hoursSeconds"], 690);
  EXPECT_EQ(stopped.body["isRunning"], false);
  // Stopping keeps timerStartedAt. Only isRunning turns false.
  EXPECT_FALSE(stopped.body["timerStartedAt"].is_null());
  EXPECT_EQ(call("POST", "/api/time-entries/timer/stop", "{}", member_).body["code"], "NO_RUNNING_TIMER");

  auto recents = call("GET", "/api/time-entries/recent", "", member_);
  ASSERT_EQ(recents.body.size(), 1u);
  EXPECT_EQ(recents.body[0]["phaseName"], "Build");
  EXPECT_EQ(recents.body[0]["taskName"], "Design");
}

// Setting hours_seconds on a running timer keeps it running and moves its start back instead: 3600
// s gives now_ - 3600000 ms.
TEST_F(ApiTest, AdjustingARunningTimerMovesItsStart) {
  json start = {{"project_id", w_.project.id}, {"task_id", w_.design.id}, {"spent_date", today()}};
  auto started = call("POST", "/api/time-entries/timer/start", start, member_);
  auto patched = call("PATCH", "/api/time-entries/" + started.body["id"].get<std::string>(),
                      json{{"hours_seconds", 3600}}, member_);
  EXPECT_EQ(patched.body["timerStartedAt"], formatInstant(now_ - 3'600'000));
  EXPECT_EQ(patched.body["isRunning"], true);
}

TEST_F(ApiTest, FeatureSwitchesResolveDependencies) {
  // Turning clients off leaves invoices enabled at organisation level but disabled in effect, with
  // blockedBy naming clients. The block carries on to finance.invoice_creation through invoices.
  auto r = call("PATCH", "/api/orgs/me/features", json{{"features", {{"clients", false}}}}, admin_);
  ASSERT_EQ(r.status, 200) << r.raw.body;
  const auto& invoices = r.body["states"]["invoices"];
  EXPECT_EQ(invoices["orgEnabled"], true);
  EXPECT_EQ(invoices["enabled"], false);
  EXPECT_EQ(invoices["blockedBy"], json::array({"clients"}));
  EXPECT_EQ(r.body["states"]["finance.invoice_creation"]["enabled"], false) << "blocked through invoices";
  // The response gives one resolved state for each defined feature.
  EXPECT_EQ(r.body["definitions"].size(), r.body["states"].size());

  // Unknown feature keys and non-boolean values are both refused as a whole request.
  EXPECT_EQ(call("PATCH", "/api/orgs/me/features", json{{"features", {{"teleport", true}}}}, admin_).status, 400);
  EXPECT_EQ(call("PATCH", "/api/orgs/me/features", json{{"features", {{"clients", "yes"}}}}, admin_).status, 400);
  EXPECT_EQ(call("GET", "/api/orgs/me/features", "", member_).body["states"]["invoices"]["enabled"], false);
}

TEST_F(ApiTest, OrganisationSettingsReadAndWrite) {
  auto r = call("GET", "/api/orgs/me", "", member_);
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body["name"], "Alpha Co");
  EXPECT_EQ(r.body["weekStartDay"], 1);
  EXPECT_TRUE(r.body.contains("proposalBusinessName"));

  EXPECT_EQ(call("PATCH", "/api/orgs/me", json{{"gamification_enabled", "no"}}, admin_).status, 400);
  auto patched = call("PATCH", "/api/orgs/me",
                      json{{"gamification_enabled", false}, {"proposal_business_name", "Alpha & Sons"},
                           {"default_hourly_rate_minor", 12500}}, admin_);
  ASSERT_EQ(patched.status, 200) << patched.raw.body;
  EXPECT_EQ(patched.body["gamificationEnabled"], false);
  EXPECT_EQ(patched.body["proposalBusinessName"], "Alpha & Sons");
  EXPECT_EQ(patched.body["defaultHourlyRateMinor"], 12500);

  // Codes are trimmed, upper-cased and de-duplicated, and the default AUD is added. " eur", "USD",
  // "usd" with default AUD comes back as AUD, EUR, USD.
  auto currencies = call("PUT", "/api/orgs/me/currencies",
                         json{{"currencies", {" eur", "USD", "usd"}}, {"defaultCurrency", "AUD"}}, admin_);
  ASSERT_EQ(currencies.status, 200) << currencies.raw.body;
  EXPECT_EQ(currencies.body["activeCurrencies"], json::array({"AUD", "EUR", "USD"}));
  EXPECT_EQ(currencies.body["defaultCurrency"], "AUD");
  // A four-letter code is refused.
  EXPECT_EQ(call("PUT", "/api/orgs/me/currencies", json{{"currencies", {"EURO"}}}, admin_).status, 400);
}

// Ten identical favourites are allowed and the eleventh gets FAVOURITE_CAP_EXCEEDED. The list
// keeps its custom order and stays listed when its project is archived.
TEST_F(ApiTest, FavouritesAreCappedAtTenAndReportUnavailability) {
  json body = {{"project_id", w_.project.id}, {"task_id", w_.design.id}, {"phase_id", nullptr},
               {"default_duration_seconds", 1800}, {"notes", nullptr}, {"label", "Design"}};
  std::vector<std::string> ids;
  for (int i = 0; i < 10; ++i) {
    auto r = call("POST", "/api/favourites", body, member_);
    ASSERT_EQ(r.status, 201) << r.raw.body;
    ids.push_back(r.body["id"]);
  }
  auto capped = call("POST", "/api/favourites", body, member_);
  EXPECT_EQ(capped.status, 409);
  EXPECT_EQ(capped.body["code"], "FAVOURITE_CAP_EXCEEDED");

  std::reverse(ids.begin(), ids.end());
  EXPECT_EQ(call("POST", "/api/favourites/reorder", json{{"ids", ids}}, member_).status, 200);
  auto list = call("GET", "/api/favourites", "", member_);
  EXPECT_EQ(list.body[0]["id"], ids[0]);
  // A reorder must name every favourite. A list with only one of the nine is refused.
  EXPECT_EQ(call("POST", "/api/favourites/reorder", json{{"ids", {ids[0]}}}, member_).status, 400);

  EXPECT_EQ(call("PATCH", "/api/favourites/" + ids[0], json{{"label", "Renamed"}}, member_).body["label"], "Renamed");
  // Another person's favourite answers 404 to the manager.
  EXPECT_EQ(call("PATCH", "/api/favourites/" + ids[0], json{{"label", "x"}}, manager_).status, 404);
  EXPECT_EQ(call("DELETE", "/api/favourites/" + ids[1], "", member_).status, 204);

  // Any non-null archived_at marks the project archived. After the delete, nine favourites remain
  // and each points at that project.
  sql("UPDATE projects SET archived_at = 1 WHERE id = '" + w_.project.id + "'");
  list = call("GET", "/api/favourites", "", member_);
  ASSERT_EQ(list.body.size(), 9u);
  EXPECT_EQ(list.body[0]["unavailableReason"], "The project has been archived.");
}

TEST_F(ApiTest, TargetSchedulesValidateAndDriveProgress) {
  const std::string path = "/api/members/" + w_.member.id + "/daily-targets";
  // Mondays to Fridays get one hour total and no billable target, starting 30 days back so today
  // falls under the schedule.
  json schedule = {{"effective_from", formatDate(utcDayOf(now_) - 30)}};
  for (const char* d : {"mon", "tue", "wed", "thu", "fri"}) {
    schedule[std::string(d) + "_total_seconds"] = 3600;
    schedule[std::string(d) + "_billable_seconds"] = 0;
  }
  auto bad = schedule;
  bad["mon_billable_seconds"] = 7200;
  EXPECT_EQ(call("POST", path, bad, manager_).body["message"], "Mon billable hours can't exceed total hours");
  bad = schedule;
  // 24 * 3600 + 900 is a quarter hour past the 24-hour ceiling.
  bad["tue_total_seconds"] = 24 * 3600 + 900;
  EXPECT_EQ(call("POST", path, bad, manager_).body["message"], "Tue: enter hours between 0 and 24");
  ASSERT_EQ(call("POST", path, schedule, manager_).status, 201);
  // Only one schedule may start on a given date.
  EXPECT_EQ(call("POST", path, schedule, manager_).body["code"], "TARGET_DATE_TAKEN");
  EXPECT_EQ(call("GET", "/api/members/" + w_.manager.id + "/daily-targets", "", member_).status, 403);
  EXPECT_EQ(call("GET", path, "", other_).status, 404);
  EXPECT_EQ(call("GET", path, "", manager_).body.size(), 1u);

  // Logged on today (Tuesday) and Monday: a streak of two target days.
  createEntry(member_, entryBody(today(), 3600));
  createEntry(member_, entryBody(formatDate(utcDayOf(now_) - 1), 4000));
  auto p = call("GET", "/api/me/daily-progress", "", member_);
  ASSERT_EQ(p.status, 200) << p.raw.body;
  EXPECT_EQ(p.body["hasManualTargets"], true);
  // The totals cover today only: 3600 logged against a 3600 target gives fraction 1.0. Monday's
  // 4000 s also meets its hour, which makes the streak two days.
  EXPECT_EQ(p.body["totalTargetSeconds"], 3600);
  EXPECT_EQ(p.body["totalLoggedSeconds"], 3600);
  EXPECT_DOUBLE_EQ(p.body["totalFraction"].get<double>(), 1.0);
  EXPECT_EQ(p.body["currentStreakDays"], 2);
}

TEST_F(ApiTest, OrganisationDefaultTargetsApplyToEveryone) {
  json schedule = {{"effective_from", today()}, {"mon_total_seconds", 27000}, {"mon_billable_seconds", 21600}};
  // Organisation defaults are written by admins only. A manager gets 403.
  EXPECT_EQ(call("PUT", "/api/orgs/me/daily-target-defaults", schedule, manager_).status, 403);
  ASSERT_EQ(call("PUT", "/api/orgs/me/daily-target-defaults", schedule, admin_).status, 200);
  auto applied = call("POST", "/api/orgs/me/daily-target-defaults/apply", "", admin_);
  EXPECT_EQ(applied.body["appliedCount"], 4);
  auto again = call("POST", "/api/orgs/me/daily-target-defaults/apply", "", admin_);
  // Applying again reports the same count instead of failing.
  EXPECT_EQ(again.body["appliedCount"], 4);
  EXPECT_EQ(call("GET", "/api/members/" + w_.member.id + "/daily-targets", "", member_).body.size(), 1u)
      << "applying twice replaces the schedule on that date";
}

TEST_F(ApiTest, SheetRowLoggingUsesTheRowsWorkItem) {
  // The times cross midnight: 22:00 to 01:30 is 3.5 h, which is 12600 seconds. The entry's work
  // item comes from the mapped sheet row.
  json log = {{"region", "us"}, {"sheet", "111"}, {"row", "222"}, {"spent_date", today()},
              {"started_time", "22:00"}, {"ended_time", "01:30"}, {"notes", nullptr}, {"billable", true},
              {"idempotency_key", newUuid()}};
  auto r = call("POST", "/api/track/log", log, member_);
  ASSERT_EQ(r.status, 201) << r.raw.body;
  EXPECT_EQ(r.body["hoursSeconds"], 12600);
  EXPECT_EQ(r.body["workItemName"], "Checkout");
  EXPECT_EQ(r.body["taskId"], w_.defaultTask.id) << "the row names no activity";
  EXPECT_EQ(call("POST", "/api/track/log", log, member_).body["id"], r.body["id"]) << "outbox replay";

  // The same row logged by the manager is refused because the row belongs to the member.
  auto elsewhere = call("POST", "/api/track/log", log, manager_);
  EXPECT_EQ(elsewhere.body["code"], "ROW_ASSIGNED_TO_SOMEONE_ELSE");
  auto unmapped = log;
  unmapped["sheet"] = "999";
  // A new key is needed, or the request would be answered from the replay of the first log.
  unmapped["idempotency_key"] = newUuid();
  EXPECT_EQ(call("POST", "/api/track/log", unmapped, member_).body["message"],
            "Smartsheet row is not mapped to any Orvane work item");
  auto sameTimes = log;
  sameTimes["ended_time"] = "22:00";
  // Equal start and end times give no duration and are refused rather than read as 24 hours.
  EXPECT_EQ(call("POST", "/api/track/log", sameTimes, member_).status, 400);
  auto badTime = log;
  badTime["started_time"] = "24:00";
  EXPECT_EQ(call("POST", "/api/track/log", badTime, member_).body["message"], "Enter times as HH:MM (24h)");

  auto resolved = call("GET", "/api/track/resolve?region=us&sheet=111&row=222", "", member_);
  ASSERT_EQ(resolved.status, 200) << resolved.raw.body;
  EXPECT_EQ(resolved.body["workItem"]["name"], "Checkout");
  EXPECT_EQ(resolved.body["phase"]["name"], "Build");
}

// Starting a timer from a sheet row stops the running one first. After 60000 ms the stopped entry
// holds 60 seconds and the new one runs.
TEST_F(ApiTest, SheetRowTimerReplacesTheRunningTimer) {
  json start = {{"project_id", w_.project.id}, {"task_id", w_.design.id}, {"spent_date", today()}};
  auto first = call("POST", "/api/time-entries/timer/start", start, member_);
  now_ += 60'000;
  auto row = call("POST", "/api/track/timer/start",
                  json{{"region", "us"}, {"sheet", "111"}, {"row", "222"}, {"spent_date", today()}}, member_);
  ASSERT_EQ(row.status, 201) << row.raw.body;
  auto entries = call("GET", "/api/time-entries", "", member_).body;
  ASSERT_EQ(entries.size(), 2u);
  for (const auto& e : entries) {
    if (e["id"] == first.body["id"]) {
      EXPECT_EQ(e["isRunning"], false);
      EXPECT_EQ(e["hoursSeconds"], 60);
    } else {
      EXPECT_EQ(e["isRunning"], true);
    }
  }
}

TEST_F(ApiTest, ReadsForTheEntryForms) {
  auto projects = call("GET", "/api/projects", "", member_);
  ASSERT_EQ(projects.status, 200);
  // The default project list holds active projects only. status=all adds the archived one, and
  // mine=true narrows the manager's list to one project.
  EXPECT_EQ(projects.body.size(), 2u) << "active projects only";
  EXPECT_EQ(call("GET", "/api/projects?status=all", "", member_).body.size(), 3u);
  EXPECT_EQ(call("GET", "/api/projects?mine=true", "", manager_).body.size(), 1u);
  EXPECT_EQ(call("GET", "/api/projects/" + w_.project.id + "/phases", "", member_).body[0]["name"], "Build");
  EXPECT_EQ(call("GET", "/api/phases", "", member_).body[0]["projectId"], w_.project.id);
  auto tasks = call("GET", "/api/tasks", "", member_);
  EXPECT_EQ(tasks.body.size(), 2u);
  EXPECT_TRUE(tasks.body[0].contains("phaseIds"));
  EXPECT_EQ(call("GET", "/api/task-assignments", "", member_).body[0]["billable"], false);
  EXPECT_EQ(call("GET", "/api/work-items?project_id=" + w_.project.id, "", member_).body[0]["name"], "Checkout");
  EXPECT_EQ(call("GET", "/api/projects/" + w_.project.id + "/user-assignments", "", member_).body.size(), 2u);
  // Without Smartsheet settings, the report reads as not configured rather than failing.
  EXPECT_EQ(call("GET", "/api/smartsheet/my-work-report/items", "", member_).body["configured"], false);
}

TEST_F(ApiTest, BudgetStatusCountsTheMonthOfTheGivenDayAgainstTheThreshold) {
  // The budget is 36000 s (10 h) per calendar month, warning at 80 %. The June checks assume today
  // falls in June 2026, while the 5-hour entry sits in May.
  sql("UPDATE projects SET budget_by = 'project_hours', budget_amount = 36000, budget_is_monthly = 1, "
      "over_budget_pct = 80 WHERE id = '" + w_.project.id + "'");
  createEntry(member_, entryBody(today(), 7 * 3600));
  createEntry(member_, entryBody("2026-05-20", 5 * 3600));
  const std::string path = "/api/projects/" + w_.project.id + "/budget-status";

  auto june = call("GET", path + "?on=2026-06-30", "", member_);
  ASSERT_EQ(june.status, 200) << june.raw.body;
  EXPECT_EQ(june.body["budgetBy"], "project_hours");
  EXPECT_EQ(june.body["overBudgetPct"], 80.0);
  const auto& line = june.body["project"];
  EXPECT_EQ(line["budgetSeconds"], 36000);
  EXPECT_EQ(line["spentSeconds"], 7 * 3600);
  EXPECT_EQ(line["remainingSeconds"], 3 * 3600);
  // 7 of 10 hours is 70 %, under the 80 % threshold, so no warning.
  EXPECT_EQ(line["pctUsed"], 70);
  EXPECT_EQ(line["warnLevel"], "none");
  // Any day in May counts only May's five hours.
  EXPECT_EQ(call("GET", path + "?on=2026-05-01", "", member_).body["project"]["spentSeconds"], 5 * 3600);

  createEntry(member_, entryBody(today(), 3600 + 1800));  // 85 %: past the threshold
  // Without on, the current day's month is used. 8.5 of 10 hours is 85 %, over the threshold, so
  // amber.
  EXPECT_EQ(call("GET", path, "", member_).body["project"]["warnLevel"], "amber");
  createEntry(member_, entryBody(today(), 2 * 3600 + 1800));  // 11 of 10 hours
  auto over = call("GET", path, "", member_).body["project"];
  EXPECT_EQ(over["warnLevel"], "red");
  EXPECT_EQ(over["remainingSeconds"], -3600) << "the overrun is reported, not clamped";

  // on must be a date. A month name is refused.
  EXPECT_EQ(call("GET", path + "?on=June", "", member_).status, 400);
  EXPECT_EQ(call("GET", path, "", other_).status, 404) << "another organisation's project";
}

TEST_F(ApiTest, ActivityFeeBudgetsAreValuedAtTheAllocationRate) {
  // Each activity allocation is valued at 10000 minor units an hour against a 50000 budget. Two
  // logged hours give spent 20000, remaining 30000 (three hours at that rate), budget 5 h and 40 %
  // used.
  sql("UPDATE projects SET bill_by = 'tasks', budget_by = 'task_fees', over_budget_pct = 90 WHERE id = '" +
      w_.project.id + "'");
  sql("UPDATE task_assignments SET billable = 1, hourly_rate_minor = 10000, budget_amount = 50000 "
      "WHERE project_id = '" + w_.project.id + "'");
  createEntry(member_, entryBody(today(), 2 * 3600));
  const std::string path = "/api/projects/" + w_.project.id + "/budget-status";

  auto seen = call("GET", path, "", manager_).body;
  ASSERT_EQ(seen["assignments"].size(), 1u);
  const auto& line = seen["assignments"][0];
  EXPECT_EQ(line["taskId"], w_.design.id);
  EXPECT_TRUE(line["phaseId"].is_null());
  EXPECT_EQ(line["budgetMinor"], 50000);
  EXPECT_EQ(line["spentMinor"], 20000);
  EXPECT_EQ(line["remainingMinor"], 30000);
  EXPECT_EQ(line["remainingSeconds"], 3 * 3600) << "money read as hours at the allocation's rate";
  EXPECT_EQ(line["budgetSeconds"], 5 * 3600);
  EXPECT_EQ(line["pctUsed"], 40);
  EXPECT_FALSE(line["currency"].is_null());
  EXPECT_EQ(seen["project"]["budgetMinor"], 50000) << "the project line adds up the budgeted activities";
  EXPECT_EQ(seen["project"]["spentMinor"], 20000);

  auto member = call("GET", path, "", member_).body["assignments"][0];
  // For a member the money fields are present but null, while the hour figures stay.
  EXPECT_TRUE(member.contains("budgetMinor") && member["budgetMinor"].is_null()) << "members see hours, not money";
  EXPECT_TRUE(member["spentMinor"].is_null());
  EXPECT_TRUE(member["currency"].is_null());
  EXPECT_EQ(member["remainingSeconds"], 3 * 3600);

  // Without a rate, money can't be turned into hours. The line is marked incomplete, counts one
  // missing rate, and leaves pctUsed null rather than guessing.
  sql("UPDATE task_assignments SET hourly_rate_minor = NULL WHERE project_id = '" + w_.project.id + "'");
  auto unvalued = call("GET", path, "", manager_).body["assignments"][0];
  EXPECT_EQ(unvalued["dataStatus"], "incomplete");
  EXPECT_EQ(unvalued["missingBillableRateCount"], 1);
  EXPECT_TRUE(unvalued["pctUsed"].is_null());
}

TEST_F(ApiTest, CompanionPreferencesAreChosenOnceThenChanged) {
  // No preferences exist until the first PUT. The name is trimmed, later PUTs change only the
  // fields they send, and an unknown pet type or a blank name is refused.
  EXPECT_EQ(call("GET", "/api/me/game-prefs", "", member_).status, 404) << "never chosen";
  auto first = call("PUT", "/api/me/game-prefs",
                    json{{"pet_type", "galah"}, {"pet_name", " Crunchie "}, {"visibility", "private"}}, member_);
  ASSERT_EQ(first.status, 200) << first.raw.body;
  EXPECT_EQ(first.body["petName"], "Crunchie");
  // Sending only enabled leaves the chosen pet type in place, as the read below shows.
  EXPECT_EQ(call("PUT", "/api/me/game-prefs", json{{"enabled", false}}, member_).body["enabled"], false);
  auto read = call("GET", "/api/me/game-prefs", "", member_);
  EXPECT_EQ(read.body["petType"], "galah");
  EXPECT_EQ(read.body["enabled"], false);
  EXPECT_EQ(call("PUT", "/api/me/game-prefs", json{{"pet_type", "dragon"}}, member_).status, 400);
  EXPECT_EQ(call("PUT", "/api/me/game-prefs", json{{"pet_name", "   "}}, member_).status, 400);
  EXPECT_EQ(call("GET", "/api/me/game-prefs", "", manager_).status, 404) << "choices are per person";
}

TEST_F(ApiTest, CorsAnswersOnlyTheCompanionOrigin) {
  // A preflight from the companion app's origin gets 204 with credentials allowed and
  // Authorization among the allowed headers. Any other origin gets 403 on preflight and no
  // allow-origin header on plain requests.
  auto preflight = call("OPTIONS", "/api/time-entries", "", "",
                        {{"origin", "velmora-app://app"}, {"access-control-request-method", "POST"}});
  EXPECT_EQ(preflight.status, 204);
  EXPECT_EQ(preflight.raw.get("Access-Control-Allow-Origin"), "velmora-app://app");
  EXPECT_EQ(preflight.raw.get("Access-Control-Allow-Credentials"), "true");
  EXPECT_NE(preflight.raw.get("Access-Control-Allow-Headers").find("Authorization"), std::string::npos);
  auto get = call("GET", "/api/orgs/me", "", member_, {{"origin", "velmora-app://app"}});
  EXPECT_EQ(get.raw.get("Access-Control-Allow-Origin"), "velmora-app://app");

  auto foreign = call("OPTIONS", "/api/time-entries", "", "", {{"origin", "https://evil.test"}});
  EXPECT_EQ(foreign.status, 403);
  EXPECT_EQ(foreign.raw.get("Access-Control-Allow-Origin"), "");
  EXPECT_EQ(call("GET", "/api/orgs/me", "", member_, {{"origin", "https://evil.test"}})
                .raw.get("Access-Control-Allow-Origin"), "");
}

TEST_F(ApiTest, StaticFilesServeTheClientWithItsFallback) {
  // Builds a served tree under dir_ with one file, secret.txt, that sits outside the web and
  // downloads folders.
  std::filesystem::create_directories(dir_ + "/web/assets");
  std::filesystem::create_directories(dir_ + "/downloads");
  std::ofstream(dir_ + "/web/app.html") << "<html>app</html>";
  std::ofstream(dir_ + "/web/assets/app-abc123.js") << "console.log(1)";
  std::ofstream(dir_ + "/downloads/updater.json") << "{}";
  std::ofstream(dir_ + "/secret.txt") << "secret";

  // An unknown client route falls back to app.html, uncached so a new build is picked up.
  auto page = call("GET", "/week/2026-06-08");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.raw.body, "<html>app</html>");
  EXPECT_EQ(page.raw.get("Cache-Control"), "no-cache");
  // The access token lives in the page's local storage: only the client's
  // own files may run there, and no other site may frame it.
  for (const auto& html : {page, call("GET", "/app.html")}) {
    const std::string policy = html.raw.get("Content-Security-Policy");
    for (const char* part : {"default-src 'self'", "script-src 'self';", "object-src 'none'",
                             "base-uri 'none'", "frame-ancestors 'none'"})
      EXPECT_NE(policy.find(part), std::string::npos) << part << " in " << policy;
    EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos) << policy;
    EXPECT_EQ(policy.find("unsafe-eval"), std::string::npos) << policy;
    EXPECT_EQ(html.raw.get("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(html.raw.get("X-Frame-Options"), "DENY");
  }
  auto asset = call("GET", "/assets/app-abc123.js");
  EXPECT_EQ(asset.raw.get("X-Content-Type-Options"), "nosniff");
  // Hashed assets are cached for a year (31536000 s) as immutable. A missing asset is a plain 404,
  // not the page fallback.
  EXPECT_EQ(asset.raw.get("Cache-Control"), "public, max-age=31536000, immutable");
  EXPECT_NE(asset.raw.get("Content-Type").find("javascript"), std::string::npos);
  EXPECT_EQ(call("GET", "/assets/app-gone.js").status, 404);
  EXPECT_EQ(call("GET", "/downloads/updater.json").raw.body, "{}");
  // Paths that climb out of the served folders, written plainly or percent-encoded, must never
  // return secret.txt.
  EXPECT_EQ(call("GET", "/downloads/../secret.txt").status, 404);
  EXPECT_NE(call("GET", "/../secret.txt").raw.body, "secret");
  EXPECT_NE(call("GET", "/%2e%2e/secret.txt").raw.body, "secret");
}

TEST_F(ApiTest, DeeplyNestedExtraFieldsAreHarmless) {
  auto body = entryBody(today()).dump();
  body.pop_back();
  // Replaces the closing brace with an extra field nested 100000 arrays deep, then closes the
  // object. The entry is still created, and replaying it hits the idempotent answer.
  body += ",\"extra\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  auto first = call("POST", "/api/time-entries", body, member_);
  EXPECT_EQ(first.status, 201) << first.raw.body.substr(0, 200);
  EXPECT_EQ(call("POST", "/api/time-entries", body, member_).body["id"], first.body["id"]);
}

TEST_F(ApiTest, OversizedBodiesAreRefused) {
  // One byte over the limit is enough for 413.
  auto r = call("POST", "/api/time-entries", std::string(api::App::kMaxBodyBytes + 1, ' '), member_);
  EXPECT_EQ(r.status, 413);
}


TEST_F(ApiTest, WeeklyApprovalSubmitApproveRejectAndLock) {
  // The second argument matches the organisation's week start day of 1 seen in the settings test.
  const std::string week = formatDate(weekStartOf(utcDayOf(now_), 1));
  const auto entry = createEntry(member_, entryBody(today()));
  const std::string entryId = entry["id"].get<std::string>();

  // Only the first day of a week can be submitted.
  EXPECT_EQ(call("POST", "/api/approvals/weeks/" + formatDate(weekStartOf(utcDayOf(now_), 1) + 1) + "/submit", "", member_).status, 400);
  auto submitted = call("POST", "/api/approvals/weeks/" + week + "/submit", "", member_);
  ASSERT_EQ(submitted.status, 200) << submitted.raw.body;
  EXPECT_EQ(submitted.body["status"], "pending");
  EXPECT_EQ(submitted.body["weekStart"], week);
  EXPECT_TRUE(submitted.body["note"].is_null());
  EXPECT_EQ(call("POST", "/api/approvals/weeks/" + week + "/submit", "", member_).body["code"], "ALREADY_PENDING");
  const std::string id = submitted.body["id"].get<std::string>();

  // Members see only their own weeks and cannot decide.
  EXPECT_EQ(call("GET", "/api/approvals", "", member_).body.size(), 1u);
  EXPECT_EQ(call("POST", "/api/approvals/" + id + "/approve", json{{"note", nullptr}}, member_).status, 403);
  auto queue = call("GET", "/api/approvals?status=pending", "", manager_);
  ASSERT_EQ(queue.body.size(), 1u);
  EXPECT_EQ(queue.body[0]["userId"], w_.member.id);

  // A rejection always carries a note; re-submitting returns the week to pending.
  auto rejected = call("POST", "/api/approvals/" + id + "/reject", "{}", manager_);
  EXPECT_EQ(rejected.body["status"], "rejected");
  EXPECT_EQ(rejected.body["note"], "");
  // Re-submitting a rejected week reuses its record and sets it back to pending, so id still names
  // it for the approval below.
  EXPECT_EQ(call("POST", "/api/approvals/weeks/" + week + "/submit", "", member_).body["status"], "pending");

  auto approved = call("POST", "/api/approvals/" + id + "/approve", json{{"note", "Thanks"}}, manager_);
  EXPECT_EQ(approved.body["status"], "approved");
  EXPECT_EQ(approved.body["note"], "Thanks");
  EXPECT_FALSE(approved.body["reviewedAt"].is_null());
  EXPECT_EQ(call("POST", "/api/approvals/weeks/" + week + "/submit", "", member_).body["code"], "ALREADY_APPROVED");
  auto refused = call("PATCH", "/api/time-entries/" + entryId, json{{"hours_seconds", 60}}, member_);
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.body["code"], "APPROVAL_LOCKED");
  // Members may filter their own approvals by user and week range.
  EXPECT_EQ(call("GET", "/api/approvals?user_id=" + w_.member.id + "&from=" + week + "&to=" + week, "", member_).body.size(), 1u);
  EXPECT_EQ(call("POST", "/api/approvals/nope/approve", "{}", manager_).status, 404);
}

// A week cannot be submitted while the member has a running timer. The start is checked only for a
// 2xx status.
TEST_F(ApiTest, AWeekCannotBeSubmittedWhileATimerRuns) {
  const std::string week = formatDate(weekStartOf(utcDayOf(now_), 1));
  auto timer = entryBody(today());
  // Without hours_seconds the timer starts at now_ rather than backdated.
  timer.erase("hours_seconds");
  ASSERT_EQ(call("POST", "/api/time-entries/timer/start", timer, member_).status / 100, 2);
  EXPECT_EQ(call("POST", "/api/approvals/weeks/" + week + "/submit", "", member_).body["code"], "TIMER_RUNNING");
}

}  // namespace
}  // namespace velmora::testing

// What each role may read and write, and which calls a feature switch turns
// off: the Service enforces these whatever the pages show.
#include "fixture.h"

namespace velmora::testing {
namespace {

class RolesTest : public SignedInTest {
 protected:
  // Sends a one-entry features map, so only the named switch changes. An ASSERT inside this void
  // helper returns from the helper alone, so a failed switch lets the calling test keep running.
  void setFeature(const std::string& key, bool on) {
    auto r = call("PATCH", "/api/orgs/me/features", json{{"features", {{key, on}}}}, admin_);
    ASSERT_EQ(r.status, 200) << r.raw.body;
  }

  // Builds a daily-target body: the given effective_from date, then `seconds` of total time and
  // zero billable time for each weekday Monday to Friday. No weekend keys are sent.
  json weekSchedule(const std::string& from, std::int64_t seconds) {
    json s = {{"effective_from", from}};
    for (const char* d : {"mon", "tue", "wed", "thu", "fri"}) {
      s[std::string(d) + "_total_seconds"] = seconds;
      s[std::string(d) + "_billable_seconds"] = 0;
    }
    return s;
  }
};

// A fee-budgeted project of a client, with a project manager (the outsider,
// a plain member otherwise), priced allocations and a priced activity.
TEST_F(RolesTest, MoneyAndOtherPeoplesEmailsGoOnlyToThoseWhoMaySeeThem) {
  // Filled inside the write transaction and read afterwards for its id, so it is declared outside
  // the lambda.
  Project priced;
  store_->write([&](Tx& tx) {
    Client client{newUuid(), w_.orgA, "Acme", "AUD"};
    tx.work().insertClient(client);
    priced.id = newUuid();
    priced.orgId = w_.orgA;
    priced.clientId = client.id;
    priced.name = "Priced";
    priced.hourlyRateMinor = 15000;
    priced.feeMinor = 900000;
    priced.budgetBy = "project_fees";
    priced.budgetAmount = 600000;
    tx.work().insertProject(priced);
    // Gives the outsider a priced allocation on this project. The case table expects its hourly
    // rate to reach them but its cost rate not to.
    tx.work().insertUserAssignment({newUuid(), w_.orgA, priced.id, w_.outsider.id, true, false, 17000, 9000,
                               std::nullopt, true});
    // The plain member also gets an allocation, so their hidden fields are checked on a project
    // they belong to.
    tx.work().insertUserAssignment({newUuid(), w_.orgA, priced.id, w_.member.id, false, true, std::nullopt,
                               std::nullopt, std::nullopt, true});
    tx.work().insertTaskAssignment({newUuid(), w_.orgA, priced.id, std::nullopt, w_.design.id, true, 12000, 300000, true});
    Task rated;
    rated.id = newUuid();
    rated.orgId = w_.orgA;
    rated.name = "Rated";
    rated.defaultHourlyRateMinor = 11000;
    tx.work().insertTask(rated);
  });
  // Gives the organisation default rate a value. A missing or null field counts as hidden, so an
  // unset rate would make the admin and manager rows fail.
  ASSERT_EQ(call("PATCH", "/api/orgs/me", json{{"default_hourly_rate_minor", 13000}}, admin_).status, 200);
  const std::string pm = signIn(w_.outsider).access;
  const std::string project = "/api/projects/" + priced.id;

  const auto byId = [](const json& list, const std::string& key, const std::string& id) {
    for (const auto& item : list)
      if (item.value(key, "") == id) return item;
    return json::object();
  };
  // One field check: where to GET, how to reach the object inside the reply, and which key should
  // be present for the viewer.
  struct Case {
    const char* what;
    std::string path;
    std::function<json(const json&)> pick;  // the object that should or should not carry `key`
    const char* key;
    bool pmSees;  // admins and managers always see it, plain members never
  } cases[] = {
      {"project list: rate", "/api/projects", [&](const json& b) { return byId(b, "id", priced.id); }, "hourlyRateMinor", true},
      {"project list: money budget", "/api/projects", [&](const json& b) { return byId(b, "id", priced.id); }, "budgetAmount", true},
      {"project: fee", project, [](const json& b) { return b; }, "feeMinor", true},
      {"project: rate", project, [](const json& b) { return b; }, "hourlyRateMinor", true},
      {"budget status: money budget", project + "/budget-status", [](const json& b) { return b["project"]; }, "budgetMinor", true},
      {"budget status: spend", project + "/budget-status", [](const json& b) { return b["project"]; }, "spentMinor", true},
      {"budget status: currency", project + "/budget-status", [](const json& b) { return b["project"]; }, "currency", true},
      {"activity allocation: rate", project + "/task-assignments", [](const json& b) { return b[0]; }, "hourlyRateMinor", true},
      {"activity allocation: money budget", "/api/task-assignments",
       [&](const json& b) { return byId(b, "projectId", priced.id); }, "budgetAmount", true},
      {"people allocation: rate", project + "/user-assignments",
       [&](const json& b) { return byId(b, "userId", w_.outsider.id); }, "hourlyRateMinor", true},
      {"people allocation: cost", project + "/user-assignments",
       [&](const json& b) { return byId(b, "userId", w_.outsider.id); }, "costRateMinor", false},
      {"activity default rate", "/api/tasks", [&](const json& b) { return byId(b, "name", "Rated"); },
       "defaultHourlyRateMinor", false},
      {"organisation default rate", "/api/orgs/me", [](const json& b) { return b; }, "defaultHourlyRateMinor", false},
      {"client summary: uninvoiced", "/api/clients/summary", [](const json& b) { return b[0]; }, "uninvoicedByCurrency", false},
      {"client summary: unpaid", "/api/clients/summary", [](const json& b) { return b[0]; }, "sentUnpaidByCurrency", false},
      {"another person's e-mail", "/api/members",
       [&](const json& b) { return byId(b, "id", w_.admin.id); }, "email", false},
  };
  // Holds references to the tokens. `pm` is a local that outlives both loops, so the references
  // stay valid.
  const struct {
    const char* role;
    const std::string& token;
  } viewers[] = {{"admin", admin_}, {"manager", manager_}, {"project manager", pm}, {"member", member_}};
  for (const auto& c : cases) {
    for (const auto& v : viewers) {
      // For example, "people allocation: cost" has pmSees false, so only the admin and manager
      // rows expect it. The member row never does.
      const bool sees = v.role == std::string("admin") || v.role == std::string("manager") ||
                        (v.role == std::string("project manager") && c.pmSees);
      auto r = call("GET", c.path, "", v.token);
      ASSERT_EQ(r.status, 200) << c.what << " as " << v.role << ": " << r.raw.body;
      const json item = c.pick(r.body);
      // The pick must land on a real, non-empty object; otherwise the absent key would pass as
      // hidden for everyone.
      ASSERT_TRUE(item.is_object() && !item.empty()) << c.what << " as " << v.role << ": " << r.raw.body;
      // Hidden is left out, or null where the reply keeps one shape for everyone.
      const bool shown = item.contains(c.key) && !item[c.key].is_null();
      EXPECT_EQ(shown, sees) << c.what << " as " << v.role << ": " << item.dump();
    }
  }

  // What everyone keeps: hours, names, their own address.
  auto status = call("GET", project + "/budget-status", "", member_).body["project"];
  // Plain members still get the hours-based progress figure even though the money fields are
  // withheld.
  EXPECT_TRUE(status.contains("pctUsed"));
  // The money budget converts to hours at the project rate: 600000 / 15000 = 40 hours, and 40 ×
  // 3600 = 144000 seconds. The integer division is exact here.
  EXPECT_EQ(status["budgetSeconds"], 600000 / 15000 * 3600) << "the money budget read as hours at the project rate";
  // The member may read their own address, even though the case table hides the admin's address
  // from them.
  EXPECT_EQ(byId(call("GET", "/api/members", "", member_).body, "id", w_.member.id)["email"], w_.member.email);
  EXPECT_EQ(call("GET", "/api/clients/summary", "", member_).body[0]["name"], "Acme");
  // Prices w_.project, which the outsider does not manage. A null rate for them there shows the
  // rate is hidden per project, not per role.
  ASSERT_EQ(call("PATCH", "/api/projects/" + w_.project.id, json{{"hourly_rate_minor", 14000}}, admin_).status, 200);
  EXPECT_EQ(call("GET", "/api/projects/" + w_.project.id, "", pm).body["hourlyRateMinor"], nullptr)
      << "project managers see money of their own projects only";
}

TEST_F(RolesTest, SwitchedOffFeaturesRefuseTheirCalls) {
  // The Monday-based week of today (UTC), used in the submit path.
  const std::string week = weekStart(utcDayOf(now_));
  const std::string anyId = newUuid();
  const json targets = weekSchedule(today(), 3600);
  struct Case {
    const char* feature;  // switched off for the call
    const char* method;
    std::string path;
    json body;
  } cases[] = {
      {"approvals", "GET", "/api/approvals", nullptr},
      {"approvals", "POST", "/api/approvals/weeks/" + week + "/submit", nullptr},
      {"approvals", "POST", "/api/approvals/" + anyId + "/approve", json{{"note", nullptr}}},
      {"approvals", "POST", "/api/approvals/" + anyId + "/reject", json{{"note", ""}}},
      {"clients", "GET", "/api/clients/summary", nullptr},
      {"clients", "GET", "/api/clients", nullptr},
      {"clients", "POST", "/api/clients", json{{"name", "Acme"}}},
      {"clients", "PATCH", "/api/clients/" + anyId, json{{"name", "Acme"}}},
      {"clients", "GET", "/api/clients/" + anyId + "/dashboard", nullptr},
      {"clients", "GET", "/api/clients/" + anyId + "/contacts", nullptr},
      {"clients", "POST", "/api/clients/" + anyId + "/contacts", json{{"firstName", "Al"}}},
      {"clients", "PATCH", "/api/clients/contacts/" + anyId, json{{"firstName", "Al"}}},
      {"clients", "DELETE", "/api/clients/contacts/" + anyId, nullptr},
      {"clients", "PATCH", "/api/clients/contacts/" + anyId + "/commercial-access",
       json{{"roles", json::array()}, {"grants", json::array()}}},
      {"budgets", "POST", "/api/clients/" + anyId + "/internal-budgets",
       json{{"scopeId", anyId}, {"measure", "effort_hours"}, {"amount", 3600}, {"currency", nullptr},
            {"warningPercent", 80}, {"resetPeriod", "none"}}},
      {"budgets", "GET", "/api/projects/" + w_.project.id + "/budget-status", nullptr},
      {"companion_pet", "GET", "/api/me/game-prefs", nullptr},
      {"companion_pet", "PUT", "/api/me/game-prefs", json{{"enabled", false}}},
      {"hours_targets", "POST", "/api/members/" + w_.member.id + "/daily-targets", targets},
      {"hours_targets", "PATCH", "/api/members/" + w_.member.id + "/daily-targets/" + anyId, targets},
      {"hours_targets", "DELETE", "/api/members/" + w_.member.id + "/daily-targets/" + anyId, nullptr},
      {"hours_targets", "PUT", "/api/orgs/me/daily-target-defaults", targets},
      {"hours_targets", "POST", "/api/orgs/me/daily-target-defaults/apply", nullptr},
      {"currencies", "PUT", "/api/orgs/me/currencies", json{{"currencies", {"EUR"}}}},
      {"project_phases", "GET", "/api/phases/catalog", nullptr},
      {"my_work_items", "GET", "/api/smartsheet/my-work-report/items", nullptr},
      {"smartsheet.sheet_tracking", "GET", "/api/work-items", nullptr},
      {"smartsheet.sheet_tracking", "GET", "/api/track/resolve?region=us&sheet=111&row=222", nullptr},
      // Off through what it depends on: the sub-switch itself stays on.
      {"smartsheet", "POST", "/api/track/timer/start",
       json{{"region", "us"}, {"sheet", "111"}, {"row", "222"}, {"spent_date", today()}}},
      {"smartsheet", "POST", "/api/track/log",
       json{{"region", "us"}, {"sheet", "111"}, {"row", "222"}, {"spent_date", today()}, {"hours_seconds", 60},
            {"notes", nullptr}, {"billable", true}, {"idempotency_key", newUuid()}}},
      {"proposal_branding", "PATCH", "/api/orgs/me", json{{"proposal_label", "Quote"}}},
      {"estimates", "PATCH", "/api/orgs/me", json{{"proposal_footer", "Thanks"}}},
  };
  // Each case switches its feature off, checks the refusal, then switches it back on before the
  // next case. Leaving one off would make later cases fail on the wrong switch.
  for (const auto& c : cases) {
    const std::string what = std::string(c.feature) + ": " + c.method + " " + c.path;
    // Null bodies are sent as an empty string, not the text "null".
    const std::string body = c.body.is_null() ? "" : c.body.dump();
    setFeature(c.feature, false);
    auto off = call(c.method, c.path, body, admin_);
    // The whole check is made as admin, so a 403 here comes from the switch and not from the role.
    EXPECT_EQ(off.status, 403) << what << ": " << off.raw.body;
    EXPECT_EQ(off.body["code"], "FEATURE_DISABLED") << what;
    EXPECT_NE(off.body.value("message", "").find("switched off"), std::string::npos) << what;
    setFeature(c.feature, true);
    auto on = call(c.method, c.path, body, admin_);
    // Replies that are not objects, such as lists or empty bodies, count as having no code.
    EXPECT_NE(on.body.is_object() ? on.body.value("code", "") : "", "FEATURE_DISABLED") << what << ": " << on.raw.body;
  }

  // Calls a switched-off feature does not own still answer.
  setFeature("hours_targets", false);
  // Reading targets and daily progress are not owned by the switch, so members keep them while it
  // is off.
  EXPECT_EQ(call("GET", "/api/members/" + w_.member.id + "/daily-targets", "", member_).status, 200);
  EXPECT_EQ(call("GET", "/api/me/daily-progress", "", member_).status, 200);
  setFeature("project_phases", false);
  EXPECT_EQ(call("GET", "/api/phases", "", member_).status, 200) << "the entry forms read phases regardless";
}

TEST_F(RolesTest, MembersCannotRewriteTheirDailyTargets) {
  const std::string path = "/api/members/" + w_.member.id + "/daily-targets";
  // The manager creates one schedule effective a week ago, with 8 × 3600 = 28800 seconds per
  // weekday.
  auto created = call("POST", path, weekSchedule(formatDate(utcDayOf(now_) - 7), 8 * 3600), manager_);
  ASSERT_EQ(created.status, 201) << created.raw.body;
  // The path of that single record, used for the PATCH and DELETE attempts.
  const std::string one = path + "/" + created.body["id"].get<std::string>();
  // Snapshot compared after the refused writes; it must hold exactly the one record.
  const json before = call("GET", path, "", manager_).body;
  ASSERT_EQ(before.size(), 1u);

  struct Case {
    const char* method;
    std::string path;
    json body;
  } refused[] = {
      {"POST", path, weekSchedule(today(), 60)},
      {"PATCH", one, json{{"mon_total_seconds", 60}}},
      {"DELETE", one, nullptr},
      {"PUT", "/api/orgs/me/daily-target-defaults", weekSchedule(today(), 60)},
      {"POST", "/api/orgs/me/daily-target-defaults/apply", nullptr},
  };
  // Every write to the member's own or the organisation's targets is refused for the member,
  // including deletes and applying defaults.
  for (const auto& c : refused) {
    auto r = call(c.method, c.path, c.body.is_null() ? "" : c.body.dump(), member_);
    EXPECT_EQ(r.status, 403) << c.method << " " << c.path << ": " << r.raw.body;
  }
  EXPECT_EQ(call("GET", path, "", manager_).body, before) << "nothing the member sent was kept";
  EXPECT_EQ(call("GET", path, "", member_).body, before) << "people still read their own targets";

  // The writes the reviewers' side keeps.
  auto changed = call("PATCH", one, json{{"mon_total_seconds", 7 * 3600}}, manager_);
  ASSERT_EQ(changed.status, 200) << changed.raw.body;
  EXPECT_EQ(changed.body["monTotalSeconds"], 7 * 3600);
  // An admin may delete, and the member's list is then empty.
  EXPECT_EQ(call("DELETE", one, "", admin_).status, 204);
  EXPECT_EQ(call("GET", path, "", member_).body.size(), 0u);
}

}  // namespace
}  // namespace velmora::testing

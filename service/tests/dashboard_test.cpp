// The project dashboard on a fixed clock (Tuesday 2026-06-09, UTC, weeks
// from Monday), and the pricing and internal budgets of commercial scopes.
#include "fixture.h"

namespace velmora::testing {
namespace {

class DashboardTest : public SignedInTest {
 protected:
  // Inserts an entry straight through the store, bypassing the API. The task is always Design, and
  // the creation and update times are now_.
  void entry(const std::string& projectId, const User& who, const std::string& date, std::int64_t seconds,
             OptString phaseId = std::nullopt, bool billable = true, OptString invoiceId = std::nullopt) {
    store_->write([&](Tx& tx) {
      TimeEntry e;
      e.id = newUuid();
      e.orgId = w_.orgA;
      e.userId = who.id;
      e.projectId = projectId;
      e.phaseId = std::move(phaseId);
      e.taskId = w_.design.id;
      e.spentDate = date;
      e.hoursSeconds = seconds;
      e.billable = billable;
      e.invoiceId = std::move(invoiceId);
      e.createdAt = e.updatedAt = now_;
      tx.time().insertEntry(e);
    });
  }
  json dashboard(const std::string& projectId, const std::string& token) {
    auto r = call("GET", "/api/projects/" + projectId + "/dashboard", "", token);
    EXPECT_EQ(r.status, 200) << r.raw.body;
    return r.body;
  }
  // Returns an empty object when no member row has this user id.
  static json memberRow(const json& d, const std::string& userId) {
    for (const auto& m : d["members"])
      if (m["userId"] == userId) return m;
    return json::object();
  }
  // Tests compare this with totalSeconds, showing that every entry falls in exactly one bucket.
  static std::int64_t bucketSum(const json& d) {
    std::int64_t sum = 0;
    for (const auto& b : d["histogram"]) sum += b["seconds"].get<std::int64_t>();
    return sum;
  }

  // Website at 100.00 an hour: the member logs 2 h today, 1 h six days ago
  // and 3 h unbillable in May; the manager 1.5 h invoiced in May.
  void logWebsiteTime() {
    ASSERT_EQ(call("PATCH", "/api/projects/" + w_.project.id, json{{"hourly_rate_minor", 10000}}, admin_).status, 200);
    entry(w_.project.id, w_.member, "2026-06-09", 2 * 3600);
    entry(w_.project.id, w_.member, "2026-06-03", 3600);
    entry(w_.project.id, w_.member, "2026-05-20", 3 * 3600, std::nullopt, false);
    entry(w_.project.id, w_.manager, "2026-05-27", 5400, std::nullopt, true, "inv-1");
  }
};

TEST_F(DashboardTest, TotalsBucketsLastSevenDaysAndMemberRows) {
  logWebsiteTime();
  const json d = dashboard(w_.project.id, manager_);
  const json& t = d["totals"];
  // Traced from logWebsiteTime: 2 + 1 + 3 + 1.5 h is 27000 s in total. Billable drops the 3 h May
  // entry, giving 16200. Uninvoiced is 27000 - 5400 = 21600, which includes unbillable time. The
  // billable amount is 4.5 h at 10000, giving 45000, and the uninvoiced amount is the 3 billable
  // uninvoiced hours, giving 30000.
  EXPECT_EQ(t["totalSeconds"], 27000);
  EXPECT_EQ(t["billableSeconds"], 16200);
  EXPECT_EQ(t["invoicedSeconds"], 5400);
  EXPECT_EQ(t["uninvoicedSeconds"], 21600);
  EXPECT_EQ(t["billableAmountMinor"], 45000);
  EXPECT_EQ(t["uninvoicedAmountMinor"], 30000);

  // Four Monday-started weeks, from the week holding 2026-05-20 to the week holding today, each
  // with one entry.
  struct Bucket {
    const char* start;
    const char* end;
    std::int64_t seconds, invoiced, entries;
  } expected[] = {{"2026-05-18", "2026-05-24", 10800, 0, 1},
                  {"2026-05-25", "2026-05-31", 5400, 5400, 1},
                  {"2026-06-01", "2026-06-07", 3600, 0, 1},
                  {"2026-06-08", "2026-06-14", 7200, 0, 1}};
  ASSERT_EQ(d["histogram"].size(), std::size(expected)) << d["histogram"].dump();
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const auto& b = d["histogram"][i];
    EXPECT_EQ(b["start"], expected[i].start);
    EXPECT_EQ(b["end"], expected[i].end);
    EXPECT_EQ(b["seconds"], expected[i].seconds) << b["start"];
    EXPECT_EQ(b["invoicedSeconds"], expected[i].invoiced);
    EXPECT_EQ(b["uninvoicedSeconds"], expected[i].seconds - expected[i].invoiced);
    EXPECT_EQ(b["entries"].size(), static_cast<std::size_t>(expected[i].entries));
  }
  EXPECT_EQ(bucketSum(d), 27000);
  // The first bucket's only entry is the member's unbillable 3 h in May.
  const auto& first = d["histogram"][0]["entries"][0];
  EXPECT_EQ(first["userName"], w_.member.name);
  EXPECT_EQ(first["taskName"], "Design");
  EXPECT_EQ(first["seconds"], 10800);

  const json member = memberRow(d, w_.member.id), manager = memberRow(d, w_.manager.id);
  // 2026-06-09 and 2026-06-03 give 2 h + 1 h, while the May entry lies outside the seven days. The
  // member's total of 6 h is 21600.
  EXPECT_EQ(member["last7Seconds"], 10800) << "today and six days back";
  EXPECT_EQ(member["totalSeconds"], 21600);
  EXPECT_EQ(manager["last7Seconds"], 0);
  EXPECT_EQ(manager["totalSeconds"], 5400);
  EXPECT_EQ(member["role"], "member");

  // Weeks follow the organisation's week start.
  ASSERT_EQ(call("PATCH", "/api/orgs/me", json{{"week_start_day", 7}}, admin_).status, 200);
  const json sunday = dashboard(w_.project.id, manager_);
  EXPECT_EQ(sunday["histogram"][0]["start"], "2026-05-17");
  EXPECT_EQ(sunday["histogram"].back()["end"], "2026-06-13");
  EXPECT_EQ(bucketSum(sunday), 27000);

  // Beyond 26 weeks the buckets are calendar months.
  entry(w_.project.id, w_.member, "2025-11-03", 600);
  const json months = dashboard(w_.project.id, manager_);
  ASSERT_EQ(months["histogram"].size(), 8u) << "November to June";
  EXPECT_EQ(months["histogram"][0]["start"], "2025-11-01");
  EXPECT_EQ(months["histogram"][0]["end"], "2025-11-30");
  EXPECT_EQ(months["histogram"][1]["seconds"], 0);
  EXPECT_EQ(months["histogram"].back()["start"], "2026-06-01");
  EXPECT_EQ(bucketSum(months), 27600);
}

// Within a day the histogram lists timed entries before untimed ones, then by
// start, creation and id, whatever order they were logged in.
TEST_F(DashboardTest, HistogramListsEachDaysEntriesInListOrder) {
  struct Row {
    const char* id;
    const char* date;
    OptString startedTime;
    Millis createdAt;
  };
  // Expected order: by day, timed before untimed, then start time, creation time and id. d and b
  // are both at 09:00, and d was created at 2 before b at 5. a and e are both untimed and created
  // at 1, so a comes first by id.
  const Row logged[] = {
      {"00000000-0000-4000-8000-00000000000e", "2026-06-08", std::nullopt, 1},
      {"00000000-0000-4000-8000-00000000000b", "2026-06-08", "09:00", 5},
      {"00000000-0000-4000-8000-00000000000a", "2026-06-08", std::nullopt, 1},
      {"00000000-0000-4000-8000-00000000000f", "2026-06-01", std::nullopt, 99},
      {"00000000-0000-4000-8000-00000000000c", "2026-06-08", "08:30", 9},
      {"00000000-0000-4000-8000-00000000000d", "2026-06-08", "09:00", 2},
      {"00000000-0000-4000-8000-000000000010", "2026-06-08", "10:00", 0},
  };
  for (const auto& r : logged)
    store_->write([&](Tx& tx) {
      TimeEntry e;
      e.id = r.id;
      e.orgId = w_.orgA;
      e.userId = w_.member.id;
      e.projectId = w_.project.id;
      e.taskId = w_.design.id;
      e.spentDate = r.date;
      e.startedTime = r.startedTime;
      e.hoursSeconds = 600;
      e.createdAt = e.updatedAt = r.createdAt;
      tx.time().insertEntry(e);
    });
  std::vector<std::string> listed;
  const json d = dashboard(w_.project.id, manager_);
  for (const auto& b : d["histogram"])
    for (const auto& e : b["entries"]) listed.push_back(e["id"].get<std::string>());
  const std::vector<std::string> expected = {
      "00000000-0000-4000-8000-00000000000f",  // the earlier day
      "00000000-0000-4000-8000-00000000000c",  // 08:30
      "00000000-0000-4000-8000-00000000000d",  // 09:00, created first
      "00000000-0000-4000-8000-00000000000b",  // 09:00
      "00000000-0000-4000-8000-000000000010",  // 10:00, though created earliest
      "00000000-0000-4000-8000-00000000000a",  // untimed, same creation: by id
      "00000000-0000-4000-8000-00000000000e",
  };
  EXPECT_EQ(listed, expected);
}

TEST_F(DashboardTest, MonthlyPersonBudgetsCountTheMonthAndMoneyStaysHidden) {
  logWebsiteTime();
  // The member's 10 h budget is 36000 s. As it is monthly, only June counts: 2 h + 1 h gives
  // 10800. Of that, 3 billable hours at 10000 give spentMinor 30000.
  ASSERT_EQ(call("PATCH", "/api/projects/" + w_.project.id,
                 json{{"budget_by", "person_hours"}, {"budget_is_monthly", true}, {"over_budget_pct", 80}}, admin_)
                .status,
            200);
  std::string allocation;
  for (const auto& a : call("GET", "/api/projects/" + w_.project.id + "/user-assignments", "", admin_).body)
    if (a["userId"] == w_.member.id) allocation = a["id"];
  ASSERT_EQ(call("PATCH", "/api/user-assignments/" + allocation, json{{"budget_amount", 10 * 3600}}, manager_).status, 200);

  const json seen = memberRow(dashboard(w_.project.id, manager_), w_.member.id);
  EXPECT_EQ(seen["budgetAmount"], 36000);
  EXPECT_EQ(seen["budgetWindowSeconds"], 10800) << "June only, not the whole project";
  EXPECT_EQ(seen["totalSeconds"], 21600);
  EXPECT_EQ(seen["spentMinor"], 30000) << "June's billable hours at the project rate";

  // With a member's token, money fields come back null while hours stay visible.
  const json hidden = dashboard(w_.project.id, member_);
  EXPECT_EQ(memberRow(hidden, w_.member.id)["spentMinor"], nullptr);
  EXPECT_EQ(memberRow(hidden, w_.member.id)["budgetWindowSeconds"], 10800);
  EXPECT_EQ(hidden["totals"]["billableAmountMinor"], nullptr);
  EXPECT_EQ(hidden["totals"]["totalSeconds"], 27000);
  EXPECT_EQ(hidden["project"]["hourlyRateMinor"], nullptr);
  EXPECT_EQ(hidden["budgetStatus"]["project"]["spentMinor"], nullptr);
  // No links exist, and the separate smartsheet endpoint must return the same section.
  EXPECT_EQ(hidden["smartsheet"], (json{{"discoveredFromSmartsheet", false}, {"links", json::array()}}));
  EXPECT_EQ(call("GET", "/api/projects/" + w_.project.id + "/dashboard/smartsheet", "", member_).body,
            hidden["smartsheet"]);
}

// Creates a manual project for a new client named Acme with two phases, and keys its commercial
// scopes by name.
class ScopesTest : public DashboardTest {
 protected:
  // A client project at 100.00 an hour with a Discovery phase at 200.00
  // and a fixed-fee Build phase.
  void SetUp() override {
    DashboardTest::SetUp();
    auto r = call(
        "POST", "/api/projects/manual",
        json{{"project", {{"client_id", nullptr}, {"name", "Scoped"}, {"type", "tm"}, {"bill_by", "project"},
                          {"hourly_rate_minor", 10000}}},
             {"client_name", "Acme"},
             {"phases",
              {{{"name", "Discovery"}, {"pricing_model", "time_and_materials"}, {"bill_by", "project"},
                {"invoice_by", "actuals"}, {"effective_from", "2026-05-01T00:00:00Z"}, {"hourly_rate_minor", 20000}},
               {{"name", "Build"}, {"pricing_model", "fixed_fee"}, {"bill_by", "none"}, {"invoice_by", "upfront"},
                {"effective_from", "2026-05-01T00:00:00Z"}, {"fixed_fee_minor", 900000}}}}},
        manager_);
    ASSERT_EQ(r.status, 201) << r.raw.body;
    projectId_ = r.body["id"];
    clientId_ = r.body["clientId"];
    for (const auto& s : call("GET", "/api/projects/" + projectId_ + "/commercial-scopes", "", admin_).body)
      scopes_[s["name"]] = s;
  }
  // Adds the phase's scope id and an effectiveFrom of now, then posts through the project's
  // client.
  Reply saveBudget(const std::string& phase, const json& budget, const std::string& token) {
    json body = budget;
    body["scopeId"] = scopes_[phase]["id"];
    body["effectiveFrom"] = formatInstant(now_);
    return call("POST", "/api/clients/" + clientId_ + "/internal-budgets", body, token);
  }
  json phaseBudget(const std::string& phase, const std::string& token) {
    const json budgets = dashboard(projectId_, token)["commercialBudgets"];
    for (const auto& b : budgets)
      if (b["scopeName"] == phase) return b;
    // A missing row records a failure and returns an empty object.
    ADD_FAILURE() << "no budget row for " << phase << ": " << budgets;
    return json::object();
  }
  std::string phaseId(const std::string& phase) { return scopes_[phase]["phaseId"]; }

  std::string projectId_, clientId_;
  std::map<std::string, json> scopes_;
};

TEST_F(ScopesTest, TimeIsPricedByTheTermsInForceOnItsDate) {
  entry(projectId_, w_.member, "2026-06-08", 3600);                    // root, first terms: 100.00
  entry(projectId_, w_.member, "2026-06-09", 3600, phaseId("Discovery"));  // phase terms: 200.00
  entry(projectId_, w_.member, "2026-06-09", 3600, phaseId("Build"));      // fixed fee: no hourly value
  // The root hour gives 10000 and the Discovery hour 20000. The fixed-fee Build hour adds nothing.
  EXPECT_EQ(dashboard(projectId_, admin_)["totals"]["billableAmountMinor"], 10000 + 20000);

  // A new project rate is a new version of the root's terms, from now on.
  ASSERT_EQ(call("PATCH", "/api/projects/" + projectId_, json{{"hourly_rate_minor", 30000}}, admin_).status, 200);
  entry(projectId_, w_.member, "2026-06-09", 3600);
  // The 2026-06-08 hour keeps 100.00, and the new hour today is priced at 300.00 under terms
  // version 2.
  EXPECT_EQ(dashboard(projectId_, admin_)["totals"]["billableAmountMinor"], 10000 + 20000 + 30000)
      << "yesterday keeps its rate, today's time takes the new one";
  const auto root = call("GET", "/api/projects/" + projectId_ + "/commercial-scopes", "", admin_).body[0];
  EXPECT_EQ(root["termsVersion"], 2);
  EXPECT_EQ(root["effectiveTerms"]["hourlyRateMinor"], 30000);

  struct Case {
    json change;
    const char* setupState;
  } states[] = {{json{{"hourly_rate_minor", nullptr}}, "missing_rate"},
                {json{{"type", "fixed"}, {"bill_by", "none"}, {"fee_minor", nullptr}}, "missing_fee"},
                {json{{"fee_minor", 100000}}, "active"},
                {json{{"type", "non_billable"}}, "active"}};
  // Changes build on one another, so their order matters. Removing the rate gives missing_rate,
  // and moving to fixed without a fee gives missing_fee. Setting the fee makes the scope active,
  // and non_billable stays active.
  for (const auto& c : states) {
    ASSERT_EQ(call("PATCH", "/api/projects/" + projectId_, c.change, admin_).status, 200) << c.change;
    const auto scopes = call("GET", "/api/projects/" + projectId_ + "/commercial-scopes", "", admin_).body;
    EXPECT_EQ(scopes[0]["setupState"], c.setupState) << c.change;
  }
}

TEST_F(ScopesTest, InternalBudgetStatesAndUse) {
  const json hours = {{"measure", "effort_hours"}, {"amount", 10 * 3600}, {"currency", nullptr},
                      {"warningPercent", 80}, {"resetPeriod", "none"}};
  EXPECT_EQ(phaseBudget("Discovery", admin_)["state"], "unconfigured");
  ASSERT_EQ(saveBudget("Discovery", hours, manager_).status, 201);
  entry(projectId_, w_.member, "2026-06-09", 5 * 3600, phaseId("Discovery"));
  // 5 h of a 10 h budget is 50 %.
  auto b = phaseBudget("Discovery", admin_);
  EXPECT_EQ(b["state"], "on_track");
  EXPECT_EQ(b["usedAmount"], 5 * 3600);
  EXPECT_EQ(b["remainingAmount"], 5 * 3600);
  EXPECT_EQ(b["percentUsed"], 50);

  entry(projectId_, w_.member, "2026-06-08", 3 * 3600, phaseId("Discovery"));
  b = phaseBudget("Discovery", admin_);
  // Another 3 h makes 8 h, 80 %, which equals the warning threshold.
  EXPECT_EQ(b["state"], "warning") << "80 % with the alert at 80 %";
  EXPECT_EQ(b["percentUsed"], 80);

  entry(projectId_, w_.member, "2026-05-20", 4 * 3600, phaseId("Discovery"));
  b = phaseBudget("Discovery", admin_);
  EXPECT_EQ(b["state"], "exceeded");
  EXPECT_EQ(b["remainingAmount"], 0);
  // The May 4 h makes 12 h, 120 %. Remaining is clamped at 0.
  EXPECT_EQ(b["percentUsed"], 120);

  // Monthly budgets count this month; a save replaces the budget.
  json monthly = hours;
  monthly["resetPeriod"] = "monthly";
  ASSERT_EQ(saveBudget("Discovery", monthly, manager_).status, 201);
  // A monthly reset counts June only, 5 h + 3 h, so the May 4 h drop out.
  EXPECT_EQ(phaseBudget("Discovery", admin_)["usedAmount"], 8 * 3600);

  // Money at the phase's rate: 8 h this month at 200.00 against 2,000.00.
  const json value = {{"measure", "chargeable_value"}, {"amount", 200000}, {"currency", "USD"},
                      {"warningPercent", 90}, {"resetPeriod", "monthly"}};
  ASSERT_EQ(saveBudget("Discovery", value, manager_).status, 201);
  b = phaseBudget("Discovery", admin_);
  // 8 h at 20000 is 160000 of 200000, 80 %, which is below the 90 % warning.
  EXPECT_EQ(b["usedAmount"], 160000);
  EXPECT_EQ(b["state"], "on_track");
  EXPECT_EQ(phaseBudget("Discovery", member_)["usedAmount"], nullptr) << "money is hidden from members";

  // A fixed-fee phase has no hourly value: its money budget is unvalued.
  entry(projectId_, w_.member, "2026-06-09", 3600, phaseId("Build"));
  json labour = value;
  labour["measure"] = "labour_cost";
  ASSERT_EQ(saveBudget("Build", labour, admin_).status, 201);
  b = phaseBudget("Build", admin_);
  // The fixed-fee phase has no hourly value, so remaining and percent are null.
  EXPECT_EQ(b["state"], "unvalued");
  EXPECT_EQ(b["remainingAmount"], nullptr);
  EXPECT_EQ(b["percentUsed"], nullptr);
}

TEST_F(ScopesTest, InternalBudgetBodiesAreCheckedAndProjectManagersMaySaveThem) {
  const json base = {{"measure", "effort_hours"}, {"amount", 3600}, {"currency", nullptr},
                     {"warningPercent", 80}, {"resetPeriod", "none"}};
  struct Case {
    const char* path;
    std::function<void(json&)> change;
  } refused[] = {
      {"currency", [](json& b) { b["currency"] = "USD"; }},
      {"currency", [](json& b) { b["measure"] = "labour_cost"; }},
      {"currency", [](json& b) { b["measure"] = "labour_cost"; b["currency"] = "EUR"; }},
      {"measure", [](json& b) { b["measure"] = "days"; }},
      {"warningPercent", [](json& b) { b["warningPercent"] = 101; }},
      {"warningPercent", [](json& b) { b["warningPercent"] = -1; }},
      {"amount", [](json& b) { b["amount"] = -3600; }},
      {"resetPeriod", [](json& b) { b["resetPeriod"] = "weekly"; }},
  };
  // Each change must be refused with 400 and name the offending field in path.
  for (const auto& c : refused) {
    json body = base;
    c.change(body);
    auto r = saveBudget("Discovery", body, manager_);
    EXPECT_EQ(r.status, 400) << body << ": " << r.raw.body;
    EXPECT_EQ(r.body.value("path", ""), c.path) << r.raw.body;
  }
  EXPECT_EQ(phaseBudget("Discovery", admin_)["budgetId"], nullptr) << "nothing refused was saved";

  // A plain member is refused. After being made project manager, the member saves with a new
  // sign-in's token.
  EXPECT_EQ(saveBudget("Discovery", base, member_).status, 403);
  ASSERT_EQ(call("POST", "/api/projects/" + projectId_ + "/user-assignments",
                 json{{"user_id", w_.member.id}, {"is_project_manager", true}}, admin_)
                .status,
            201);
  EXPECT_EQ(saveBudget("Discovery", base, signIn(w_.member).access).status, 201);
  EXPECT_EQ(phaseBudget("Discovery", admin_)["amount"], 3600);
  const json otherClient = call("POST", "/api/clients", json{{"name", "Other"}}, admin_).body;
  json body = base;
  body["scopeId"] = scopes_["Discovery"]["id"];
  // Posting the scope through an unrelated client gives 404.
  EXPECT_EQ(call("POST", "/api/clients/" + otherClient["id"].get<std::string>() + "/internal-budgets", body, admin_).status,
            404)
      << "a scope is saved through its own project's client";
}

}  // namespace
}  // namespace velmora::testing

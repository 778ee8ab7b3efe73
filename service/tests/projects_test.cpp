// Projects made with their client and phases, edited, archived and
// restored, as admins, managers, project managers and members may.
#include "fixture.h"

namespace velmora::testing {
namespace {

// Builds bodies for the manual project create: a time-and-materials phase and a fixed-fee phase
// that each satisfy their pricing rules, and a full valid body that each refusal case bends in one
// place. Counts measures what a refused request must leave unchanged.
class ProjectsTest : public SignedInTest {
 protected:
  // Billed by project at 15000 minor units an hour, with no fixed fee and invoicing actuals: the
  // combination the T&M rules accept.
  static json tmPhase(const std::string& name) {
    return {{"name", name}, {"pricing_model", "time_and_materials"}, {"bill_by", "project"},
            {"invoice_by", "actuals"}, {"effective_from", "2026-06-08T22:00:00.000Z"},
            {"hourly_rate_minor", 15000}, {"fixed_fee_minor", nullptr}, {"budget", nullptr}};
  }
  // Bill_by none, invoice on completion, a fee and no rate: each field is one that a fixed-fee
  // rule below checks.
  static json fixedPhase(const std::string& name) {
    return {{"name", name}, {"pricing_model", "fixed_fee"}, {"bill_by", "none"},
            {"invoice_by", "completion"}, {"effective_from", "2026-06-08T22:00:00.000Z"},
            {"hourly_rate_minor", nullptr}, {"fixed_fee_minor", 500000}, {"budget", nullptr}};
  }
  // An effort-hours budget must have a null currency; the amount is in seconds, so 40 * 3600 is
  // forty hours.
  static json hoursBudget(std::int64_t seconds) {
    return {{"measure", "effort_hours"}, {"amount", seconds}, {"currency", nullptr}, {"warning_percent", 80},
            {"reset_period", "none"}, {"effective_from", "2026-06-08T22:00:00.000Z"}};
  }
  // The name is padded so the create must trim it to Apollo; client_name rather than client_id
  // makes the client by name, and the first phase holds the only budget.
  static json validBody() {
    json discovery = tmPhase("Discovery");
    discovery["budget"] = hoursBudget(40 * 3600);
    return {{"project",
             {{"client_id", nullptr}, {"name", "  Apollo  "}, {"type", "tm"}, {"bill_by", "project"},
              {"hourly_rate_minor", 15000}, {"fee_minor", nullptr}, {"budget_by", "none"},
              {"budget_amount", nullptr}, {"budget_is_monthly", false}, {"over_budget_pct", nullptr}}},
            {"client_name", "Acme"},
            {"phases", {discovery, fixedPhase("Delivery")}}};
  }

  // What a refused create must leave untouched.
  struct Counts {
    std::size_t projects, clients, phases;
    bool operator==(const Counts&) const = default;
  };
  // Lists with status=all, archived included, so any row a refused request wrote would change a
  // count.
  Counts counts() {
    return {call("GET", "/api/projects?status=all", "", admin_).body.size(),
            call("GET", "/api/clients", "", admin_).body.size(),
            call("GET", "/api/phases/catalog?status=all", "", admin_).body.size()};
  }
  // Made as the manager; a refused create gives an empty id after the EXPECT has already recorded
  // the failure.
  std::string clientId(const char* name) {
    auto r = call("POST", "/api/clients", json{{"name", name}}, manager_);
    EXPECT_EQ(r.status, 201) << r.raw.body;
    return r.body.value("id", "");
  }
};

TEST_F(ProjectsTest, ManualCreateRefusesEachBrokenRuleWithItsMessageAndPathAndWritesNothing) {
  const std::string acme = clientId("Acme existing");
  const Counts before = counts();
  struct Case {
    const char* message;  // the whole message, or its start for generic field checks
    const char* path;
    std::function<void(json&)> change;
  } cases[] = {
      {"currency must be null for effort-hours budgets", "phases.0.budget.currency",
       [](json& b) { b["phases"][0]["budget"]["currency"] = "USD"; }},
      {"currency is required for money budgets", "phases.0.budget.currency",
       [](json& b) { b["phases"][0]["budget"]["measure"] = "labour_cost"; }},
      {"T&M phases require a rate source", "phases.0.bill_by", [](json& b) { b["phases"][0]["bill_by"] = "none"; }},
      {"T&M phases invoice actual time", "phases.0.invoice_by",
       [](json& b) { b["phases"][0]["invoice_by"] = "completion"; }},
      {"T&M phases cannot have a fixed fee", "phases.0.fixed_fee_minor",
       [](json& b) { b["phases"][0]["fixed_fee_minor"] = 100; }},
      {"a phase hourly rate is required when billing by phase", "phases.0.hourly_rate_minor",
       [](json& b) { b["phases"][0]["hourly_rate_minor"] = nullptr; }},
      {"a phase hourly rate is only valid when billing by phase", "phases.0.hourly_rate_minor",
       [](json& b) { b["phases"][0]["bill_by"] = "tasks"; }},
      {"fixed-fee phases must use bill_by none", "phases.1.bill_by",
       [](json& b) { b["phases"][1]["bill_by"] = "project"; }},
      {"fixed-fee phases cannot invoice actuals", "phases.1.invoice_by",
       [](json& b) { b["phases"][1]["invoice_by"] = "actuals"; }},
      {"fixed-fee phases require a fee", "phases.1.fixed_fee_minor",
       [](json& b) { b["phases"][1]["fixed_fee_minor"] = nullptr; }},
      {"fixed-fee phases cannot have an hourly rate", "phases.1.hourly_rate_minor",
       [](json& b) { b["phases"][1]["hourly_rate_minor"] = 100; }},
      {"client_id and client_name are mutually exclusive", "client_name",
       [&](json& b) { b["project"]["client_id"] = acme; }},
      {"a client is required when creating commercial phases", "project.client_id",
       [](json& b) { b.erase("client_name"); }},
      {"phase names must be unique", "phases.1.name", [](json& b) { b["phases"][1]["name"] = " discovery "; }},
      // Full-width letters are the same name once normalised.
      {"phase names must be unique", "phases.1.name",
       [](json& b) { b["phases"][1]["name"] = "\xEF\xBC\xA4iscovery"; }},
      {"catalog phases must be unique", "phases.1.phase_id",
       [&](json& b) {
         // Both phases name the same catalog phase; the error points at the second one.
         b["phases"][0]["phase_id"] = w_.detachedPhase.id;
         b["phases"][1] = tmPhase("Launch again");
         b["phases"][1]["phase_id"] = w_.detachedPhase.id;
       }},
      {"a project can have at most 100 phases", "phases",
       [](json& b) {
         // 101 phases, one over the limit, each with a distinct name so only the count rule can
         // fail.
         b["phases"] = json::array();
         for (int i = 0; i < 101; ++i) b["phases"].push_back(tmPhase("Phase " + std::to_string(i)));
       }},
      {"project.colour is not a known field", "project.colour", [](json& b) { b["project"]["colour"] = "red"; }},
      {"phases.0.colour is not a known field", "phases.0.colour", [](json& b) { b["phases"][0]["colour"] = "red"; }},
      {"phases.0.budget.colour is not a known field", "phases.0.budget.colour",
       [](json& b) { b["phases"][0]["budget"]["colour"] = "red"; }},
      {"project.code must be at most 255 characters", "project.code",
       [](json& b) { b["project"]["code"] = std::string(256, 'c'); }},
      {"project.over_budget_pct must be between 0 and 100", "project.over_budget_pct",
       [](json& b) { b["project"]["over_budget_pct"] = 101; }},
      {"project.currency_override must be a three-letter currency code", "project.currency_override",
       [](json& b) { b["project"]["currency_override"] = "usd"; }},
      {"phases.0.budget.amount must be at least 0", "phases.0.budget.amount",
       [](json& b) { b["phases"][0]["budget"]["amount"] = -1; }},
      {"phases.0.budget.warning_percent must be between 0 and 100", "phases.0.budget.warning_percent",
       [](json& b) { b["phases"][0]["budget"]["warning_percent"] = 120; }},
      {"project.name is required", "project.name", [](json& b) { b["project"]["name"] = "   "; }},
  };
  // Each case starts from a fresh valid body and changes one thing, so the 400 can come from that
  // rule only; the message is matched as a prefix through rfind(..., 0) == 0, and the path
  // exactly.
  for (const auto& c : cases) {
    json body = validBody();
    c.change(body);
    auto r = call("POST", "/api/projects/manual", body, manager_);
    EXPECT_EQ(r.status, 400) << c.path << ": " << r.raw.body;
    EXPECT_EQ(r.body.value("message", "").rfind(c.message, 0), 0u) << c.path << ": " << r.raw.body;
    EXPECT_EQ(r.body.value("path", ""), c.path) << r.raw.body;
  }
  EXPECT_EQ(counts(), before) << "no client, phase or project was left behind";
}

TEST_F(ProjectsTest, ManualCreateMakesTheClientPhasesScopesAndBudgetsTogether) {
  // Raw SQL sets the organisation's currency, so the currency of the client made by name can be
  // traced back to it.
  sql("UPDATE orgs SET default_currency = 'EUR'");
  json body = validBody();
  body["project"]["code"] = std::string(255, 'c');  // the full length is kept, never cut
  // The second phase attaches an existing catalog phase by id, under a new name.
  body["phases"][1]["phase_id"] = w_.detachedPhase.id;
  body["phases"][1]["name"] = "Launch";
  // A fresh idempotency key makes the identical second send below answer with the first project
  // instead of making another.
  body["idempotency_key"] = newUuid();
  auto created = call("POST", "/api/projects/manual", body, manager_);
  ASSERT_EQ(created.status, 201) << created.raw.body;
  const std::string id = created.body["id"];
  EXPECT_EQ(created.body["name"], "Apollo");
  EXPECT_EQ(created.body["code"], std::string(255, 'c'));
  EXPECT_EQ(created.body["effectiveCurrency"], "EUR") << "a client made by name is in the organisation's currency";

  auto again = call("POST", "/api/projects/manual", body, manager_);
  EXPECT_EQ(again.status, 201);
  EXPECT_EQ(again.body["id"], id) << "a retried create answers the first project";

  // One client named as client_name gave it, so the retried create made no second client.
  const auto clients = call("GET", "/api/clients", "", member_).body;
  ASSERT_EQ(clients.size(), 1u);
  EXPECT_EQ(clients[0]["name"], "Acme");
  EXPECT_EQ(clients[0]["currency"], "EUR");
  EXPECT_EQ(created.body["clientId"], clients[0]["id"]);

  const auto phases = call("GET", "/api/projects/" + id + "/phases", "", member_).body;
  ASSERT_EQ(phases.size(), 2u);
  EXPECT_EQ(phases[0]["name"], "Discovery");
  EXPECT_EQ(phases[1]["id"], w_.detachedPhase.id) << "the catalog phase is attached, not copied";

  const auto scopes = call("GET", "/api/projects/" + id + "/commercial-scopes", "", manager_).body;
  // Three scopes: the project root first, then one per phase in body order, each carrying the
  // terms it was given.
  ASSERT_EQ(scopes.size(), 3u) << scopes.dump();
  EXPECT_EQ(scopes[0]["scopeKind"], "project_root");
  EXPECT_EQ(scopes[0]["setupState"], "active");
  EXPECT_EQ(scopes[0]["effectiveTerms"]["hourlyRateMinor"], 15000);
  EXPECT_EQ(scopes[1]["name"], "Discovery");
  EXPECT_EQ(scopes[1]["effectiveTerms"]["pricingModel"], "time_and_materials");
  EXPECT_EQ(scopes[2]["effectiveTerms"]["pricingModel"], "fixed_fee");
  EXPECT_EQ(scopes[2]["effectiveTerms"]["fixedFeeMinor"], 500000);

  const auto dashboard = call("GET", "/api/projects/" + id + "/dashboard", "", manager_).body;
  // One budget line per phase: the first holds the 40-hour budget in seconds and is on track; the
  // second has no budget id and is unconfigured.
  ASSERT_EQ(dashboard["commercialBudgets"].size(), 2u);
  EXPECT_EQ(dashboard["commercialBudgets"][0]["amount"], 40 * 3600);
  EXPECT_EQ(dashboard["commercialBudgets"][0]["state"], "on_track");
  EXPECT_EQ(dashboard["commercialBudgets"][1]["budgetId"], nullptr);
  EXPECT_EQ(dashboard["commercialBudgets"][1]["state"], "unconfigured");
}

TEST_F(ProjectsTest, EditingFollowsRolesAndKeepsBlanksAsNone) {
  const std::string path = "/api/projects/" + w_.project.id;
  // The name is padded to check trimming, the code is at the 255-character limit, and the notes
  // are blank and must come back as null.
  auto r = call("PATCH", path,
                json{{"name", " Website 2 "}, {"code", std::string(255, 'x')}, {"notes", "  "},
                     {"starts_on", "2026-06-01"}, {"hourly_rate_minor", 12000}, {"currency_override", "GBP"}},
                manager_);
  ASSERT_EQ(r.status, 200) << r.raw.body;
  EXPECT_EQ(r.body["name"], "Website 2");
  EXPECT_EQ(r.body["code"], std::string(255, 'x'));
  EXPECT_EQ(r.body["notes"], nullptr);
  EXPECT_EQ(r.body["effectiveCurrency"], "GBP");
  EXPECT_EQ(r.body["viewerIsPm"], false);

  // Only project-level kinds keep an amount on the project.
  struct Budget {
    const char* kind;
    bool kept;
  } budgets[] = {{"project_hours", true}, {"project_fees", true}, {"task_hours", false},
                 {"task_fees", false}, {"person_hours", false}, {"none", false}};
  // Each PATCH sends the same 36000; only project_hours and project_fees keep it, while the task,
  // person and none kinds answer null.
  for (const auto& b : budgets) {
    auto saved = call("PATCH", path, json{{"budget_by", b.kind}, {"budget_amount", 36000}}, manager_);
    EXPECT_EQ(saved.body["budgetAmount"], b.kept ? json(36000) : json(nullptr)) << b.kind;
  }

  // 256 is one over the limit; the refusal names the field, and the stored 255-character code
  // stays as it was.
  auto tooLong = call("PATCH", path, json{{"code", std::string(256, 'x')}}, manager_);
  EXPECT_EQ(tooLong.status, 400);
  EXPECT_EQ(tooLong.body["path"], "code");
  EXPECT_EQ(call("GET", path, "", admin_).body["code"], std::string(255, 'x')) << "a refused code is not cut";

  // The project's own project manager may change its rates, nothing else.
  sql("UPDATE user_assignments SET is_project_manager = 1 WHERE user_id = '" + w_.member.id + "' AND project_id = '" +
      w_.project.id + "'");
  // A fresh token for the member, who is now this project's project manager.
  const std::string pm = signIn(w_.member).access;
  auto rates = call("PATCH", path, json{{"hourly_rate_minor", 13000}, {"fee_minor", nullptr}}, pm);
  ASSERT_EQ(rates.status, 200) << rates.raw.body;
  EXPECT_EQ(rates.body["hourlyRateMinor"], 13000);
  EXPECT_EQ(rates.body["viewerIsPm"], true);
  // The same caller is refused a rename, because the project-manager right covers rates only.
  EXPECT_EQ(call("PATCH", path, json{{"name", "Mine now"}}, pm).status, 403);
  const std::string outsider = signIn(w_.outsider).access;
  EXPECT_EQ(call("PATCH", path, json{{"hourly_rate_minor", 1}}, outsider).status, 403);
  // For an outsider the rate reads as null, while the admin still sees the 13000 the project
  // manager set.
  EXPECT_EQ(call("GET", path, "", outsider).body["hourlyRateMinor"], nullptr) << "others get no money";
  EXPECT_EQ(call("GET", path, "", admin_).body["hourlyRateMinor"], 13000);
  EXPECT_EQ(call("GET", path, "", admin_).body["name"], "Website 2");
}

TEST_F(ProjectsTest, ArchivedProjectsLeaveTheActiveListAndComeBack) {
  const std::string path = "/api/projects/" + w_.project.id;
  // True when the project appears in the list for that status filter; the empty query is the
  // active list.
  const auto listed = [&](const std::string& query) {
    for (const auto& p : call("GET", "/api/projects" + query, "", manager_).body)
      if (p["id"] == w_.project.id) return true;
    return false;
  };
  EXPECT_EQ(call("DELETE", path, "", member_).status, 403);
  ASSERT_EQ(call("DELETE", path, "", manager_).status, 204);
  EXPECT_FALSE(listed(""));
  EXPECT_TRUE(listed("?status=archived"));
  EXPECT_TRUE(listed("?status=all"));
  const auto archived = call("GET", path, "", member_).body;
  EXPECT_EQ(archived["archivedAt"], formatInstant(now_));
  // Moving now_ a minute on before archiving again shows that the second archive keeps the first
  // time rather than refreshing it.
  now_ += 60'000;
  ASSERT_EQ(call("DELETE", path, "", admin_).status, 204);
  EXPECT_EQ(call("GET", path, "", member_).body["archivedAt"], formatInstant(now_ - 60'000))
      << "archiving again keeps the first time";

  // Unarchive follows the same role rule as archive: members are refused and managers succeed.
  EXPECT_EQ(call("POST", path + "/unarchive", "", member_).status, 403);
  ASSERT_EQ(call("POST", path + "/unarchive", "", manager_).status, 204);
  EXPECT_TRUE(listed(""));
  EXPECT_EQ(call("GET", path, "", member_).body["archivedAt"], nullptr);
}

// Every new call: members may not write, and another organisation's ids
// name nothing (404), in the path or in the body.
TEST_F(ProjectsTest, NewCallsRefuseMembersAndOtherOrganisations) {
  const std::string acme = clientId("Acme");
  // Made by the admin with an existing client and one phase, so scopes[1] is that phase's scope,
  // after the project root.
  auto made = call("POST", "/api/projects/manual",
                   json{{"project", {{"client_id", acme}, {"name", "Scoped"}, {"type", "tm"}, {"bill_by", "project"},
                                     {"hourly_rate_minor", 10000}}},
                        {"phases", {tmPhase("Discovery")}}},
                   admin_);
  ASSERT_EQ(made.status, 201) << made.raw.body;
  const std::string scoped = made.body["id"];
  const auto scopes = call("GET", "/api/projects/" + scoped + "/commercial-scopes", "", admin_).body;
  const std::string scopeId = scopes[1]["id"];
  // A task assignment and the first user assignment supply real ids for the allocation paths
  // below.
  auto task = call("POST", "/api/projects/" + w_.project.id + "/task-assignments",
                   json{{"task_id", w_.defaultTask.id}, {"phase_id", nullptr}}, admin_);
  ASSERT_EQ(task.status, 201) << task.raw.body;
  const std::string taskAllocation = "/api/task-assignments/" + task.body["id"].get<std::string>();
  const auto people = call("GET", "/api/projects/" + w_.project.id + "/user-assignments", "", admin_).body;
  const std::string userAllocation = "/api/user-assignments/" + people[0]["id"].get<std::string>();
  const std::string project = "/api/projects/" + w_.project.id;
  // A valid internal budget on the phase scope, so any refusal can come only from who sends it.
  const json budget = {{"scopeId", scopeId}, {"measure", "effort_hours"}, {"amount", 3600}, {"currency", nullptr},
                       {"warningPercent", 80}, {"resetPeriod", "none"}, {"effectiveFrom", formatInstant(now_)}};

  // memberMayRead marks the reads a member may make; every write must give a member 403, and every
  // call must give a user of another organisation 404.
  struct Case {
    const char* method;
    std::string path;
    json body;
    bool memberMayRead;
  } cases[] = {
      {"PATCH", project, json{{"name", "X"}}, false},
      {"DELETE", project, nullptr, false},
      {"POST", project + "/unarchive", nullptr, false},
      {"GET", project + "/dashboard", nullptr, true},
      {"GET", project + "/dashboard/smartsheet", nullptr, true},
      {"GET", "/api/projects/" + scoped + "/commercial-scopes", nullptr, true},
      {"POST", "/api/clients/" + acme + "/internal-budgets", budget, false},
      {"POST", project + "/task-assignments", json{{"task_id", w_.design.id}, {"phase_id", w_.phase.id}}, false},
      {"PATCH", taskAllocation, json{{"billable", false}}, false},
      {"DELETE", taskAllocation, nullptr, false},
      {"POST", project + "/user-assignments", json{{"user_id", w_.outsider.id}}, false},
      {"PATCH", userAllocation, json{{"is_project_manager", true}}, false},
      {"DELETE", userAllocation, nullptr, false},
  };
  const std::string stranger = signIn(w_.otherOrgUser).access;
  for (const auto& c : cases) {
    const std::string body = c.body.is_null() ? "" : c.body.dump();
    // 404 rather than 403: to a user of another organisation these ids name nothing.
    auto other = call(c.method, c.path, body, stranger);
    EXPECT_EQ(other.status, 404) << "another organisation: " << c.method << " " << c.path << ": " << other.raw.body;
    auto member = call(c.method, c.path, body, member_);
    EXPECT_EQ(member.status, c.memberMayRead ? 200 : 403) << "member: " << c.method << " " << c.path << ": "
                                                          << member.raw.body;
  }
  // Ids of another organisation inside a body of ours.
  const std::string theirs = "/api/projects/" + w_.otherProject.id;
  // Our paths with the other organisation's task or user in the body, their project by path, and a
  // fresh random client id are each answered 404.
  EXPECT_EQ(call("POST", project + "/task-assignments", json{{"task_id", w_.otherTask.id}}, admin_).status, 404);
  EXPECT_EQ(call("POST", project + "/user-assignments", json{{"user_id", w_.otherOrgUser.id}}, admin_).status, 404);
  EXPECT_EQ(call("PATCH", theirs, json{{"name", "Mine"}}, admin_).status, 404);
  json foreignClient = {{"project", {{"client_id", newUuid()}, {"name", "P"}, {"type", "tm"}, {"bill_by", "none"}}}};
  EXPECT_EQ(call("POST", "/api/projects/manual", foreignClient, admin_).status, 404);
  // A valid body from a member is refused for the role, 403, not for its content.
  EXPECT_EQ(call("POST", "/api/projects/manual", validBody(), member_).status, 403);

  // Phases and clients made by name need their switches.
  const Counts before = counts();
  // Each feature is switched off, the create is refused with FEATURE_DISABLED, and the feature is
  // switched back on, so only one is off at a time; validBody needs both, since it makes phases
  // and a client by name.
  for (const char* feature : {"project_phases", "clients"}) {
    ASSERT_EQ(call("PATCH", "/api/orgs/me/features", json{{"features", {{feature, false}}}}, admin_).status, 200);
    auto off = call("POST", "/api/projects/manual", validBody(), admin_);
    EXPECT_EQ(off.status, 403) << feature << ": " << off.raw.body;
    EXPECT_EQ(off.body["code"], "FEATURE_DISABLED") << feature;
    ASSERT_EQ(call("PATCH", "/api/orgs/me/features", json{{"features", {{feature, true}}}}, admin_).status, 200);
  }
  // Counts taken before the loop show that neither refused create wrote anything.
  EXPECT_EQ(counts(), before);
  // Members still cannot make a client with both features back on.
  EXPECT_EQ(call("POST", "/api/clients", json{{"name", "Nope"}}, member_).status, 403);
}

TEST_F(ProjectsTest, WithBudgetsOffNoWriteSetsOrChangesABudgetAndOtherWritesStillGoThrough) {
  const std::string project = "/api/projects/" + w_.project.id;
  // Made while budgets are still on, so the allocation already holds 3600 and can be sent back
  // unchanged later.
  auto task = call("POST", project + "/task-assignments",
                   json{{"task_id", w_.defaultTask.id}, {"phase_id", nullptr}, {"budget_amount", 3600}}, admin_);
  ASSERT_EQ(task.status, 201) << task.raw.body;
  const std::string taskAllocation = "/api/task-assignments/" + task.body["id"].get<std::string>();
  const auto people = call("GET", project + "/user-assignments", "", admin_).body;
  const std::string userAllocation = "/api/user-assignments/" + people[0]["id"].get<std::string>();
  ASSERT_EQ(call("PATCH", "/api/orgs/me/features", json{{"features", {{"budgets", false}}}}, admin_).status, 200);

  // A project-level hours budget and no phases, so the project's is the only budget in the
  // request.
  json projectBudget = validBody();
  projectBudget["phases"] = json::array();
  projectBudget["project"]["budget_by"] = "project_hours";
  projectBudget["project"]["budget_amount"] = 3600;
  json phaseBudget = validBody();  // its first phase has an hours budget
  struct Case {
    const char* method;
    std::string path;
    json body;
  } refused[] = {
      {"POST", "/api/projects/manual", projectBudget},
      {"POST", "/api/projects/manual", phaseBudget},
      {"PATCH", project, json{{"budget_by", "project_hours"}, {"budget_amount", 7200}}},
      {"POST", project + "/task-assignments",
       json{{"task_id", w_.design.id}, {"phase_id", w_.phase.id}, {"budget_amount", 60}}},
      {"PATCH", taskAllocation, json{{"budget_amount", 7200}}},
      {"PATCH", userAllocation, json{{"budget_amount", 7200}}},
  };
  const Counts before = counts();
  // Every write that would set or change a budget gets 403 FEATURE_DISABLED, whichever call it is.
  for (const auto& c : refused) {
    auto r = call(c.method, c.path, c.body.dump(), admin_);
    EXPECT_EQ(r.status, 403) << c.method << " " << c.path << ": " << r.raw.body;
    EXPECT_EQ(r.body.value("code", ""), "FEATURE_DISABLED") << c.method << " " << c.path;
  }
  EXPECT_EQ(counts(), before);

  // Writes that leave budgets alone go through, a stored budget sent back unchanged included.
  phaseBudget["phases"][0]["budget"] = nullptr;
  // With the phase budget removed, the same body is accepted.
  auto made = call("POST", "/api/projects/manual", phaseBudget, admin_);
  EXPECT_EQ(made.status, 201) << made.raw.body;
  // Sending back the stored 3600 with another change is accepted, because the budget itself does
  // not change.
  auto kept = call("PATCH", taskAllocation, json{{"budget_amount", 3600}, {"billable", false}}, admin_);
  EXPECT_EQ(kept.status, 200) << kept.raw.body;
  EXPECT_EQ(call("PATCH", project, json{{"name", "Renamed"}}, admin_).status, 200);
}

TEST_F(ProjectsTest, PhasesMadeWithAProjectJoinTheCatalogueAfterItsLastPhase) {
  // The catalog must be non-empty so that last is a real sort order to count from.
  const auto before = call("GET", "/api/phases/catalog", "", admin_).body;
  ASSERT_FALSE(before.empty());
  std::int64_t last = 0;
  // last is the highest sortOrder, not that of the last element, so the listing's order and any
  // gaps do not matter.
  for (const auto& p : before) last = std::max(last, p["sortOrder"].get<std::int64_t>());
  json body = validBody();
  body["phases"] = {tmPhase("Zeta"), tmPhase("Omega")};
  ASSERT_EQ(call("POST", "/api/projects/manual", body, admin_).status, 201);
  std::map<std::string, std::int64_t> order;
  for (const auto& p : call("GET", "/api/phases/catalog", "", admin_).body) order[p["name"]] = p["sortOrder"];
  // New phases take the next orders in body order, Zeta at last + 1 and Omega at last + 2: after a
  // highest of 2, they get 3 and 4.
  EXPECT_EQ(order["Zeta"], last + 1);
  EXPECT_EQ(order["Omega"], last + 2);
}

}  // namespace
}  // namespace velmora::testing

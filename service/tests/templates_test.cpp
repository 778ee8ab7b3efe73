// Project templates: who sees and changes them, what a definition may hold,
// saving a project as one, and starting a project from one in a single
// transaction with its version and idempotency checks.
#include "fixture.h"

namespace velmora::testing {
namespace {

// Signed-in fixture that adds a second active phase, Discovery, to organisation A's catalog at
// sort order 3, so tests can tell template order from catalog order.
class TemplatesTest : public SignedInTest {
 protected:
  void SetUp() override {
    SignedInTest::SetUp();
    // A second catalog phase, so order can be seen.
    discovery_ = {newUuid(), w_.orgA, "Discovery", 3, std::nullopt};
    store_->write([&](Tx& tx) { tx.work().insertPhase(discovery_); });
  }

  // Builds a version 1 definition: a time-and-materials project billed by project at 15000 minor
  // units an hour, budgeted by task hours with over_budget_pct 80, the phases Build then
  // Discovery, the given activities, and a required project manager.
  json definition(const json& activities = json::array()) {
    return {{"schema_version", 1},
            {"project",
             {{"type", "tm"}, {"bill_by", "project"}, {"hourly_rate_minor", 15000}, {"fee_minor", nullptr},
              {"budget_by", "task_hours"}, {"budget_amount", nullptr}, {"budget_is_monthly", false},
              {"over_budget_pct", 80}, {"notes", nullptr}}},
            {"phases",
             {{{"phase_id", w_.phase.id}, {"name", "Build"}, {"sort_order", 0}},
              {{"phase_id", discovery_.id}, {"name", "Discovery"}, {"sort_order", 1}}}},
            {"activities", activities},
            {"require_project_manager", true}};
  }
  // A Design activity billable at 9000, in the given phase or in none when phase is null; the
  // default budget of 27000 seconds is 7.5 hours.
  json designIn(const json& phase, std::int64_t budgetSeconds = 27000) {
    return {{"task_id", w_.design.id}, {"name", "Design"}, {"phase_id", phase}, {"billable", true},
            {"hourly_rate_minor", 9000}, {"budget_amount", budgetSeconds}};
  }
  Reply create(const std::string& token, const std::string& name, const std::string& visibility,
               const json& def) {
    return call("POST", "/api/project-templates",
                json{{"name", name}, {"description", nullptr}, {"visibility", visibility}, {"definition", def}},
                token);
  }
  // Creates the standard "Website build" template with one Design activity in Build; returns its
  // id, or an empty string after recording a failed create.
  std::string made(const std::string& token, const std::string& visibility) {
    auto r = create(token, "Website build", visibility, definition(json::array({designIn(w_.phase.id)})));
    EXPECT_EQ(r.status, 201) << r.raw.body;
    return r.body.value("id", "");
  }
  // Collects the ids the listing returns; query can be, for example, "?status=archived" or
  // "?status=all".
  std::set<std::string> listed(const std::string& token, const std::string& query = "") {
    std::set<std::string> ids;
    for (const auto& t : call("GET", "/api/project-templates" + query, "", token).body) ids.insert(t["id"]);
    return ids;
  }
  // A start request against the given template version: the project fields, two Design activities
  // (in Build with 36000 seconds, ten hours, and with no phase and a budget of 0), and the project
  // manager, which may be null.
  json startBody(const std::string& key, std::int64_t version, const json& pm) {
    return {{"expected_version", version},
            {"idempotency_key", key},
            {"project",
             {{"name", "Northwind site"}, {"type", "tm"}, {"bill_by", "project"}, {"hourly_rate_minor", 15000},
              {"budget_by", "task_hours"}}},
            {"activities", json::array({designIn(w_.phase.id, 36000), designIn(nullptr, 0)})},
            {"project_manager_id", pm}};
  }
  // Counted by the admin with status=all so archived projects are included too.
  std::size_t projectCount() {
    return call("GET", "/api/projects?status=all", "", admin_).body.size();
  }
  std::string instantiate(const std::string& id) { return "/api/project-templates/" + id + "/instantiate"; }

  Phase discovery_;
};

TEST_F(TemplatesTest, PersonalTemplatesAreTheirOwnersAndSharingIsForAdminsAndManagers) {
  // Anyone makes personal templates; sharing needs an admin or a manager.
  const auto mine = made(member_, "personal");
  auto shareByMember = create(member_, "Shared by member", "shared", definition());
  // Anyone can create a personal template, but a member asking for a shared one gets 403.
  EXPECT_EQ(shareByMember.status, 403) << shareByMember.raw.body;
  const auto shared = made(manager_, "shared");
  const auto managersOwn = made(manager_, "personal");

  // Each person lists the shared template and their own personal ones; the admin, who has none,
  // sees only the shared one.
  EXPECT_EQ(listed(member_), (std::set<std::string>{mine, shared}));
  EXPECT_EQ(listed(manager_), (std::set<std::string>{shared, managersOwn}));
  EXPECT_EQ(listed(admin_), (std::set<std::string>{shared})) << "someone else's personal template is not listed";
  // Someone else's personal template answers 404 even to an admin, not 403.
  EXPECT_EQ(call("GET", "/api/project-templates/" + mine, "", admin_).status, 404);
  EXPECT_EQ(call("DELETE", "/api/project-templates/" + mine, "", admin_).status, 404);
  EXPECT_EQ(call("POST", instantiate(mine), startBody(newUuid(), 1, w_.manager.id), manager_).status, 404)
      << "only its owner uses a personal template";

  // Money in a shared template reaches a member as null, hours as they are.
  const auto seen = call("GET", "/api/project-templates/" + shared, "", member_);
  ASSERT_EQ(seen.status, 200) << seen.raw.body;
  // A member reading a shared template gets its prices as null, while the budget of 27000 seconds
  // still comes through.
  EXPECT_TRUE(seen.body["definition"]["project"]["hourly_rate_minor"].is_null());
  EXPECT_TRUE(seen.body["definition"]["activities"][0]["hourly_rate_minor"].is_null());
  EXPECT_EQ(seen.body["definition"]["activities"][0]["budget_amount"], 27000);
  const auto own = call("GET", "/api/project-templates/" + mine, "", member_);
  // Its owner sees the rate they typed even as a member.
  EXPECT_EQ(own.body["definition"]["project"]["hourly_rate_minor"], 15000) << "the owner typed it";

  // Archiving: the owner archives a personal one; shared ones need an admin
  // or a manager.
  EXPECT_EQ(call("DELETE", "/api/project-templates/" + shared, "", member_).status, 403);
  // The owner archives their own; the admin archives the shared one, which the member could not.
  EXPECT_EQ(call("DELETE", "/api/project-templates/" + mine, "", member_).status, 204);
  EXPECT_EQ(call("DELETE", "/api/project-templates/" + shared, "", admin_).status, 204);
  EXPECT_EQ(listed(member_), std::set<std::string>{});
  // Archived templates leave the default listing but appear under status=archived.
  EXPECT_EQ(listed(member_, "?status=archived"), (std::set<std::string>{mine, shared}));

  // Another organisation knows none of them.
  const std::string outsider = signIn(w_.otherOrgUser).access;
  // To someone in another organisation both answer 404, and even status=all lists nothing.
  for (const auto& id : {mine, shared}) {
    EXPECT_EQ(call("GET", "/api/project-templates/" + id, "", outsider).status, 404);
    EXPECT_EQ(call("DELETE", "/api/project-templates/" + id, "", outsider).status, 404);
  }
  EXPECT_TRUE(listed(outsider, "?status=all").empty());
}

TEST_F(TemplatesTest, DefinitionsAreCheckedAgainstTheCatalogAndNormalised) {
  // An archived phase (its last field set) and a phase of organisation B, for broken definitions
  // to refer to.
  Phase archivedPhase{newUuid(), w_.orgA, "Retired", 9, now_};
  Phase otherOrgPhase{newUuid(), w_.orgB, "Beta phase", 0, std::nullopt};
  store_->write([&](Tx& tx) {
    tx.work().insertPhase(archivedPhase);
    tx.work().insertPhase(otherOrgPhase);
  });
  // Each case changes one thing in a good definition; references to unknown or foreign rows answer
  // 404 with no path, while broken rules answer 400 with a dotted path into the request whose
  // numbers are array indexes, so "definition.phases.1.phase_id" is the second phase.
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    int status;
    std::string path;
  } cases[] = {
      {"unknown phase", [&](json& d) { d["phases"][1]["phase_id"] = newUuid(); }, 404, ""},
      {"another organisation's phase", [&](json& d) { d["phases"][1]["phase_id"] = otherOrgPhase.id; }, 404, ""},
      {"archived phase", [&](json& d) { d["phases"][1]["phase_id"] = archivedPhase.id; }, 400,
       "definition.phases.1.phase_id"},
      {"a phase twice", [&](json& d) { d["phases"][1]["phase_id"] = w_.phase.id; }, 400,
       "definition.phases.1.phase_id"},
      {"archived activity", [&](json& d) { d["activities"][0]["task_id"] = w_.archivedTask.id; }, 400,
       "definition.activities.0.task_id"},
      {"another organisation's activity", [&](json& d) { d["activities"][0]["task_id"] = w_.otherTask.id; }, 404, ""},
      {"activity on a phase the template lacks",
       [&](json& d) { d["activities"][0]["phase_id"] = w_.detachedPhase.id; }, 400,
       "definition.activities.0.phase_id"},
      {"an activity twice in one phase", [&](json& d) { d["activities"].push_back(d["activities"][0]); }, 400,
       "definition.activities.1.task_id"},
      {"unknown budget kind", [&](json& d) { d["project"]["budget_by"] = "weekly"; }, 400,
       "definition.project.budget_by"},
      {"schema version", [&](json& d) { d["schema_version"] = 2; }, 400, "definition.schema_version"},
  };
  for (const auto& c : cases) {
    json def = definition(json::array({designIn(w_.phase.id)}));
    c.change(def);
    auto r = create(manager_, "Broken", "personal", def);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.raw.body;
    // Only the 400 cases name a path to compare.
    if (!c.path.empty()) {
      EXPECT_EQ(r.body["path"], c.path) << c.what;
    }
  }
  // A blank name is refused with the path "name".
  EXPECT_EQ(create(manager_, "  ", "personal", definition()).body["path"], "name");
  // None of the refused creates left a template, archived or not.
  EXPECT_TRUE(listed(manager_, "?status=all").empty()) << "refused templates are not saved";

  // Phases keep their ticking order (C then A is C 0, A 1), names come from
  // the catalog, and budget amounts only where the budget kind uses them:
  // a person-hours project has no project amount and no activity budgets.
  json def = definition(json::array({designIn(nullptr), designIn(discovery_.id)}));
  // The phases come in as Discovery then Build with typed names; Discovery at sort order 0 must
  // stay first, and the typed names are replaced by the catalog's.
  def["phases"] = {{{"phase_id", discovery_.id}, {"name", "typed"}, {"sort_order", 0}},
                   {{"phase_id", w_.phase.id}, {"name", "typed"}, {"sort_order", 1}}};
  // person_hours uses no project amount, so the 360000 given here must be dropped, along with each
  // activity's budget.
  def["project"]["budget_by"] = "person_hours";
  def["project"]["budget_amount"] = 360000;
  auto r = create(manager_, "  Ordered  ", "personal", def);
  ASSERT_EQ(r.status, 201) << r.raw.body;
  // The name "  Ordered  " is saved trimmed, at version 1 and not yet used.
  EXPECT_EQ(r.body["name"], "Ordered");
  EXPECT_EQ(r.body["visibility"], "personal");
  EXPECT_EQ(r.body["currentVersion"], 1);
  EXPECT_TRUE(r.body["lastUsedAt"].is_null());
  const auto& saved = r.body["definition"];
  EXPECT_EQ(saved["phases"], json::array({{{"phase_id", discovery_.id}, {"name", "Discovery"}, {"sort_order", 0}},
                                          {{"phase_id", w_.phase.id}, {"name", "Build"}, {"sort_order", 1}}}));
  EXPECT_TRUE(saved["project"]["budget_amount"].is_null()) << "person budgets are set per person";
  EXPECT_TRUE(saved["activities"][0]["budget_amount"].is_null());
  // Design with no phase and Design in Discovery are different rows, so both are kept.
  EXPECT_EQ(saved["activities"].size(), 2u) << "the same activity with no phase and in a phase is two rows";

  // With project_hours the same 360000 seconds, 100 hours, is kept as the project amount.
  def["project"]["budget_by"] = "project_hours";
  auto hours = create(manager_, "Hours", "personal", def);
  ASSERT_EQ(hours.status, 201) << hours.raw.body;
  EXPECT_EQ(hours.body["definition"]["project"]["budget_amount"], 360000);
}

TEST_F(TemplatesTest, SavingAProjectCopiesItsStructureButNotItsClientDatesOrPeople) {
  // The project: priced, budgeted by the hour, Build and then Discovery,
  // activity allocations, a project manager, dates.
  ASSERT_EQ(call("PATCH", "/api/projects/" + w_.project.id,
                 json{{"hourly_rate_minor", 14000}, {"budget_by", "project_hours"}, {"budget_amount", 360000},
                      {"budget_is_monthly", true}, {"over_budget_pct", 75}, {"starts_on", "2026-01-01"},
                      {"notes", "Client specifics"}},
                 admin_).status,
            200);
  // Adds Discovery to the project after Build, a billable Design allocation in Build at 9900, a
  // General allocation with no phase that the expectation below leaves out, and a user assignment
  // for the admin, whose id must not reach the template.
  store_->write([&](Tx& tx) {
    tx.work().attachPhase(w_.project.id, discovery_.id, 1);
    tx.work().insertTaskAssignment({newUuid(), w_.orgA, w_.project.id, w_.phase.id, w_.design.id, true, 9900,
                                    std::nullopt, true});
    tx.work().insertTaskAssignment({newUuid(), w_.orgA, w_.project.id, std::nullopt, w_.defaultTask.id, true,
                                    std::nullopt, std::nullopt, false});
    tx.work().insertUserAssignment({newUuid(), w_.orgA, w_.project.id, w_.admin.id, true, true, std::nullopt,
                                    std::nullopt, std::nullopt, true});
  });
  const std::string path = "/api/project-templates/from-project/" + w_.project.id;
  const json body = {{"name", "Website template"}, {"description", " For sites "}, {"visibility", "shared"}};
  // Saving needs the project's pricing, which a member cannot read; a project of another
  // organisation answers 404.
  EXPECT_EQ(call("POST", path, body, member_).status, 403) << "members cannot read a project's pricing";
  EXPECT_EQ(call("POST", "/api/project-templates/from-project/" + w_.otherProject.id, body, manager_).status, 404);

  auto r = call("POST", path, body, manager_);
  ASSERT_EQ(r.status, 201) << r.raw.body;
  // The description is trimmed like a name.
  EXPECT_EQ(r.body["description"], "For sites");
  EXPECT_EQ(r.body["visibility"], "shared");
  const auto& def = r.body["definition"];
  EXPECT_EQ(def["schema_version"], 1);
  // Rate, budget and over-budget settings come from the project; its notes and start date do not.
  EXPECT_EQ(def["project"], (json{{"type", "tm"}, {"bill_by", "project"}, {"hourly_rate_minor", 14000},
                                  {"fee_minor", nullptr}, {"budget_by", "project_hours"},
                                  {"budget_amount", 360000}, {"budget_is_monthly", true},
                                  {"over_budget_pct", 75.0}, {"notes", nullptr}}))
      << "no client, dates or notes";
  // The phases keep the project's order: Build, then Discovery.
  EXPECT_EQ(def["phases"], json::array({{{"phase_id", w_.phase.id}, {"name", "Build"}, {"sort_order", 0}},
                                        {{"phase_id", discovery_.id}, {"name", "Discovery"}, {"sort_order", 1}}}));
  // The fixture allocates Design with no phase as non-billable; the
  // inactive allocation of General is left out.
  EXPECT_EQ(def["activities"],
            json::array({{{"task_id", w_.design.id}, {"name", "Design"}, {"phase_id", nullptr}, {"billable", false},
                          {"hourly_rate_minor", nullptr}, {"budget_amount", nullptr}},
                         {{"task_id", w_.design.id}, {"name", "Design"}, {"phase_id", w_.phase.id},
                          {"billable", true}, {"hourly_rate_minor", 9900}, {"budget_amount", nullptr}}}))
      << r.raw.body;
  EXPECT_EQ(def["require_project_manager"], true) << "the project has a project manager";
  // Neither the start date nor the admin's id appears anywhere in the reply.
  EXPECT_EQ(r.body.dump().find("2026-01-01"), std::string::npos);
  EXPECT_EQ(r.body.dump().find(w_.admin.id), std::string::npos) << "no people";
}

TEST_F(TemplatesTest, StartingAProjectMakesItsPhasesAllocationsAndManagerOnce) {
  const auto id = made(manager_, "shared");
  // Counted before the start so the test can show exactly one project was added, even across the
  // retry below.
  const auto before = projectCount();
  const std::string key = newUuid();
  // Version 1 is the template's current version; the member becomes the project manager.
  auto r = call("POST", instantiate(id), startBody(key, 1, w_.member.id), manager_);
  ASSERT_EQ(r.status, 201) << r.raw.body;
  const std::string projectId = r.body["id"];
  EXPECT_EQ(r.body["name"], "Northwind site");
  EXPECT_EQ(projectCount(), before + 1);

  // The project's phases follow the template's order, not the catalog's.
  auto phases = call("GET", "/api/projects/" + projectId + "/phases", "", manager_).body;
  ASSERT_EQ(phases.size(), 2u);
  EXPECT_EQ(phases[0]["id"], w_.phase.id);
  EXPECT_EQ(phases[1]["id"], discovery_.id) << "the template's order";
  // The allocations come from the request's activities, which replace the template's single one.
  auto tasks = call("GET", "/api/projects/" + projectId + "/task-assignments", "", manager_).body;
  ASSERT_EQ(tasks.size(), 2u) << "the edited allocations, not the template's one";
  // Keyed by phase id, with null for the allocation outside any phase: Build gets 36000 seconds,
  // no phase 0.
  std::map<json, json> budgets;
  for (const auto& a : tasks) budgets[a["phaseId"]] = a["budgetAmount"];
  EXPECT_EQ(budgets[json(w_.phase.id)], 36000);
  EXPECT_EQ(budgets[json(nullptr)], 0);
  auto people = call("GET", "/api/projects/" + projectId + "/user-assignments", "", manager_).body;
  ASSERT_EQ(people.size(), 1u);
  EXPECT_EQ(people[0]["userId"], w_.member.id);
  EXPECT_EQ(people[0]["isProjectManager"], true);
  // A successful start stamps lastUsedAt with the fixture's clock.
  const auto used = call("GET", "/api/project-templates/" + id, "", manager_).body;
  EXPECT_EQ(used["lastUsedAt"], formatInstant(now_));

  // Revisions: a new definition is a new version; a new name is not.
  const std::string one = "/api/project-templates/" + id;
  // A member cannot change a shared template.
  EXPECT_EQ(call("PATCH", one, json{{"name", "Mine now"}}, member_).status, 403)
      << "shared templates are changed by admins and managers";
  auto renamed = call("PATCH", one, json{{"name", " Website build v2 "}}, manager_);
  ASSERT_EQ(renamed.status, 200) << renamed.raw.body;
  EXPECT_EQ(renamed.body["name"], "Website build v2");
  // Renaming trims the name and keeps version 1; only a new definition makes a version.
  EXPECT_EQ(renamed.body["currentVersion"], 1);
  auto broken = call("PATCH", one, json{{"definition", definition(json::array({designIn(w_.detachedPhase.id)}))}},
                     manager_);
  // A definition with an activity on a phase it does not list is refused, so the version stays 1.
  EXPECT_EQ(broken.status, 400) << broken.raw.body;
  auto revised = call("PATCH", one, json{{"definition", definition()}}, manager_);
  ASSERT_EQ(revised.status, 200) << revised.raw.body;
  // The accepted definition, with no activities, becomes version 2.
  EXPECT_EQ(revised.body["currentVersion"], 2);
  EXPECT_TRUE(revised.body["definition"]["activities"].empty());
  EXPECT_EQ(call("GET", one, "", manager_).body["currentVersion"], 2);

  // A retry replays the first answer even after the template moved on; the
  // same key with another body is refused.
  auto again = call("POST", instantiate(id), startBody(key, 1, w_.member.id), manager_);
  // The retry has the first request's key and body, expected_version 1 included, and gets the
  // first answer back with the Idempotent-Replay header even though the template is now at version
  // 2.
  EXPECT_EQ(again.status, 201) << again.raw.body;
  EXPECT_EQ(again.body["id"], projectId);
  EXPECT_EQ(again.raw.get("Idempotent-Replay"), "true");
  auto other = call("POST", instantiate(id), startBody(key, 2, w_.member.id), manager_);
  // The same key with expected_version 2 is another body, so it is refused with 422 rather than
  // starting a second project.
  EXPECT_EQ(other.status, 422) << other.raw.body;
  EXPECT_EQ(projectCount(), before + 1);
}

TEST_F(TemplatesTest, WithBudgetsOffAStartSetsNoBudget) {
  const auto id = made(manager_, "shared");  // its Design allocation carries a budget
  // Switches budgets off for the organisation.
  ASSERT_EQ(call("PATCH", "/api/orgs/me/features", json{{"features", {{"budgets", false}}}}, admin_).status, 200);
  const auto before = projectCount();

  // Budgets the start would set, on the project or on its allocations, are refused inside the write.
  struct Case {
    const char* what;
    std::function<void(json&)> change;
  } refused[] = {
      {"the edited allocations' budgets", [](json&) {}},
      {"the template's own allocation budget", [](json& b) { b.erase("activities"); }},
  };
  // Neither the request's own budgets (36000 on Build) nor, with activities removed, the
  // template's 27000 on Design may be applied, so both starts answer 403 FEATURE_DISABLED.
  for (const auto& c : refused) {
    json body = startBody(newUuid(), 1, w_.member.id);
    c.change(body);
    auto r = call("POST", instantiate(id), body, manager_);
    EXPECT_EQ(r.status, 403) << c.what << ": " << r.raw.body;
    EXPECT_EQ(r.body["code"], "FEATURE_DISABLED") << c.what;
  }
  // The refusals wrote no project and left the template's lastUsedAt unset.
  EXPECT_EQ(projectCount(), before) << "nothing is written";
  EXPECT_TRUE(call("GET", "/api/project-templates/" + id, "", manager_).body["lastUsedAt"].is_null());

  // A project without a budget starts, and its allocations carry none.
  json body = startBody(newUuid(), 1, w_.member.id);
  // With budget_by none the start succeeds, and both allocations come out with no budget, the
  // phase-less one's 0 included.
  body["project"]["budget_by"] = "none";
  auto r = call("POST", instantiate(id), body, manager_);
  ASSERT_EQ(r.status, 201) << r.raw.body;
  auto tasks = call("GET", "/api/projects/" + std::string(r.body["id"]) + "/task-assignments", "", manager_).body;
  ASSERT_EQ(tasks.size(), 2u);
  for (const auto& a : tasks) EXPECT_TRUE(a["budgetAmount"].is_null()) << a;
}

TEST_F(TemplatesTest, RefusedStartsCreateNothing) {
  const auto id = made(manager_, "shared");
  const auto before = projectCount();
  // A person of organisation A whose membership is inactive, to be named as project manager.
  User inactive;
  inactive.id = newUuid();
  inactive.email = "gone@alpha.test";
  inactive.name = "Gone";
  store_->write([&](Tx& tx) {
    tx.people().insertUser(inactive);
    tx.people().insertMembership({w_.orgA, inactive.id, "member", false, "inactive"});
  });
  // Each case spoils one field of a good start; expected_version 2 is ahead of the template's
  // version 1, and activities[1] is the phase-less Design.
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    int status;
    std::string code;
  } cases[] = {
      {"an older version", [](json& b) { b["expected_version"] = 2; }, 409, "TEMPLATE_VERSION_CHANGED"},
      {"no project manager", [](json& b) { b["project_manager_id"] = nullptr; }, 400, "VALIDATION_ERROR"},
      {"an inactive project manager", [&](json& b) { b["project_manager_id"] = inactive.id; }, 400,
       "VALIDATION_ERROR"},
      {"another organisation's person", [&](json& b) { b["project_manager_id"] = w_.otherOrgUser.id; }, 400,
       "VALIDATION_ERROR"},
      {"an archived activity", [&](json& b) { b["activities"][1]["task_id"] = w_.archivedTask.id; }, 400,
       "VALIDATION_ERROR"},
      {"an activity on a phase the template lacks",
       [&](json& b) { b["activities"][1]["phase_id"] = w_.detachedPhase.id; }, 400, "VALIDATION_ERROR"},
      {"no project name", [](json& b) { b["project"]["name"] = " "; }, 400, "VALIDATION_ERROR"},
  };
  for (const auto& c : cases) {
    json body = startBody(newUuid(), 1, w_.member.id);
    c.change(body);
    auto r = call("POST", instantiate(id), body, manager_);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.raw.body;
    EXPECT_EQ(r.body["code"], c.code) << c.what;
  }
  // A member may not start a project from a template.
  EXPECT_EQ(call("POST", instantiate(id), startBody(newUuid(), 1, w_.member.id), member_).status, 403)
      << "members do not create projects";
  // The template's phases must still be usable, and phases switched on.
  const auto refusal = [&] { return call("POST", instantiate(id), startBody(newUuid(), 1, w_.member.id), manager_); };
  // Archiving Discovery directly in the database makes the start fail with PHASE_ARCHIVED; the
  // phase is restored before the next check.
  sql("UPDATE phases SET archived_at = 1 WHERE id = '" + discovery_.id + "'");
  EXPECT_EQ(refusal().body["code"], "PHASE_ARCHIVED");
  sql("UPDATE phases SET archived_at = NULL WHERE id = '" + discovery_.id + "'");
  // With project phases switched off, a template that has phases cannot start; the feature is
  // switched back on afterwards.
  ASSERT_EQ(call("PATCH", "/api/orgs/me/features", json{{"features", {{"project_phases", false}}}}, admin_).status, 200);
  EXPECT_EQ(refusal().body["code"], "FEATURE_DISABLED");
  ASSERT_EQ(call("PATCH", "/api/orgs/me/features", json{{"features", {{"project_phases", true}}}}, admin_).status, 200);
  // None of these refusals created a project or stamped lastUsedAt.
  EXPECT_EQ(projectCount(), before);
  EXPECT_TRUE(call("GET", "/api/project-templates/" + id, "", manager_).body["lastUsedAt"].is_null());

  // A failure after the project is written takes all of it back: here the
  // database refuses the project manager's allocation.
  sql("CREATE UNIQUE INDEX one_project_each ON user_assignments(user_id) WHERE is_project_manager = 1");
  // The member already manages the archived project, so with the unique index just created, the
  // new project's manager allocation for the member fails inside the start, after the project row
  // is written.
  store_->write([&](Tx& tx) {
    tx.work().insertUserAssignment({newUuid(), w_.orgA, w_.archivedProject.id, w_.member.id, true, true,
                                    std::nullopt, std::nullopt, std::nullopt, true});
  });
  auto late = call("POST", instantiate(id), startBody(newUuid(), 1, w_.member.id), manager_);
  // The constraint failure comes back as 409, and counting projects and allocations shows the
  // whole start was rolled back.
  EXPECT_EQ(late.status, 409) << late.raw.body;
  EXPECT_EQ(projectCount(), before);
  std::size_t allocations = 0;
  store_->read([&](Tx& tx) { allocations = tx.work().taskAssignments(w_.orgA, std::nullopt).size(); });
  // The count covers the organisation's task allocations; only the fixture's single one is left.
  EXPECT_EQ(allocations, 1u) << "only the fixture's allocation";
  EXPECT_TRUE(call("GET", "/api/project-templates/" + id, "", manager_).body["lastUsedAt"].is_null());

  ASSERT_EQ(call("DELETE", "/api/project-templates/" + id, "", manager_).status, 204);
  // An archived template refuses to start with its own code, and still no project appears.
  EXPECT_EQ(refusal().body["code"], "TEMPLATE_ARCHIVED");
  EXPECT_EQ(projectCount(), before);
}

}  // namespace
}  // namespace velmora::testing

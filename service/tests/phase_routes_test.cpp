// Phase writes (the catalogue and each project's phases) and new versions
// of commercial terms, on the fixture's clock (Tuesday 2026-06-09 10:13 UTC).
// The fixture's Website project has Build attached; Launch is in the
// catalogue only.
#include "domain/commercial.h"
#include "fixture.h"

namespace velmora::testing {
namespace {

// Fixture for the phase route tests, built on SignedInTest, whose admin_, manager_ and member_
// tokens, w_ world and now_ clock the tests use. Its helpers read the catalogue and a project's
// phases through the HTTP routes, so every check sees what a client would see.
class PhaseRoutesTest : public SignedInTest {
 protected:
  // Collects each element's "name" in list order, so comparing against a vector checks both which
  // phases are present and their order in one assertion.
  std::vector<std::string> namesOf(const json& list) {
    std::vector<std::string> names;
    for (const auto& p : list) names.push_back(p["name"]);
    return names;
  }
  // Same as namesOf but for "id"; the reorder tests compare ids because they send ids.
  std::vector<std::string> idsOf(const json& list) {
    std::vector<std::string> ids;
    for (const auto& p : list) ids.push_back(p["id"]);
    return ids;
  }
  // Reads the catalogue as admin, filtered by status: "active" by default, and the tests also use
  // "archived" and "all". It uses EXPECT rather than ASSERT, so a failed read still returns the
  // body and the caller's own check reports the mismatch.
  json catalog(const std::string& status = "active") {
    auto r = call("GET", "/api/phases/catalog?status=" + status, "", admin_);
    EXPECT_EQ(r.status, 200) << r.raw.body;
    return r.body;
  }
  // Lists the phases attached to one project, in that project's own order, read as admin.
  json projectPhases(const std::string& projectId) {
    auto r = call("GET", "/api/projects/" + projectId + "/phases", "", admin_);
    EXPECT_EQ(r.status, 200) << r.raw.body;
    return r.body;
  }
  // Creates a catalogue phase as manager and returns its id, or an empty string when the reply has
  // none. A failed create then shows up as a later id mismatch rather than a throw.
  std::string createPhase(const std::string& name) {
    auto r = call("POST", "/api/phases", json{{"name", name}}, manager_);
    EXPECT_EQ(r.status, 201) << r.raw.body;
    return r.body.value("id", "");
  }
};

// Follows one phase through the catalogue: create with trimming and placement, validation, rename,
// archive twice, and restore.
TEST_F(PhaseRoutesTest, CatalogCreateRenameArchiveAndRestore) {
  auto made = call("POST", "/api/phases", json{{"name", "  QA  "}}, manager_);
  ASSERT_EQ(made.status, 201) << made.raw.body;
  EXPECT_EQ(made.body["name"], "QA") << "names are trimmed";
  EXPECT_EQ(made.body["sortOrder"], 2) << "a new phase goes after Build (0) and Launch (1)";
  EXPECT_TRUE(made.body["archivedAt"].is_null());
  // The id of QA, the target of every refused rename below, so a refused PATCH must leave "QA"
  // unchanged.
  const std::string qa = made.body["id"];

  // Bad names are refused and nothing is created or renamed.
  const json badNames[] = {json{{"name", ""}}, json{{"name", "   "}}, json{{"name", std::string(256, 'x')}},
                           json::object(), json{{"name", 7}}, json{{"name", "Ok"}, {"colour", "red"}}};
  // Each bad body is tried on both create and rename. The bodies are: empty, blank after trimming,
  // 256 characters, no name key, a non-string name, and an unrecognised extra key, so unknown keys
  // are refused rather than ignored.
  for (const auto& body : badNames) {
    EXPECT_EQ(call("POST", "/api/phases", body, admin_).status, 400) << body;
    EXPECT_EQ(call("PATCH", "/api/phases/" + qa, body, admin_).status, 400) << body;
  }
  EXPECT_EQ(call("POST", "/api/phases", json{{"name", std::string(255, 'x')}}, admin_).status, 201)
      << "255 characters is the limit, not past it";
  // Four active phases: the two from the fixture, QA, and the 255-character one. None of the
  // twelve refused requests added or renamed a row.
  EXPECT_EQ(namesOf(catalog()), (std::vector<std::string>{"Build", "Launch", "QA", std::string(255, 'x')}));

  // A rename shows wherever the phase is attached.
  auto renamed = call("PATCH", "/api/phases/" + w_.phase.id, json{{"name", " Construction "}}, admin_);
  ASSERT_EQ(renamed.status, 200) << renamed.raw.body;
  EXPECT_EQ(renamed.body["name"], "Construction");
  // The project's list shows the catalogue phase's current name, so the rename appears there
  // without a separate write to the project.
  EXPECT_EQ(projectPhases(w_.project.id)[0]["name"], "Construction");

  // Archiving keeps the first archive time; restoring puts it last.
  ASSERT_EQ(call("DELETE", "/api/phases/" + w_.phase.id, "", admin_).status, 204);
  // Only Construction is archived at this point, so index 0 is it.
  const auto archivedAt = catalog("archived")[0]["archivedAt"];
  ASSERT_TRUE(archivedAt.is_string()) << catalog("archived");
  // With the clock moved a minute, a second archive that overwrote the time would give a different
  // archivedAt.
  now_ += 60'000;
  // Archiving a phase that is already archived still answers 204.
  ASSERT_EQ(call("DELETE", "/api/phases/" + w_.phase.id, "", admin_).status, 204);
  EXPECT_EQ(catalog("archived")[0]["archivedAt"], archivedAt);
  EXPECT_EQ(namesOf(catalog()), (std::vector<std::string>{"Launch", "QA", std::string(255, 'x')}));
  // "all" counts active and archived together: the three active phases plus Construction.
  EXPECT_EQ(catalog("all").size(), 4u);
  EXPECT_EQ(projectPhases(w_.project.id).size(), 1u) << "archiving does not take the phase off its projects";

  // Restoring gives the phase the sortOrder after the active ones, so it lands fourth rather than
  // back at 0, and clears archivedAt.
  ASSERT_EQ(call("POST", "/api/phases/" + w_.phase.id + "/unarchive", "", admin_).status, 204);
  EXPECT_EQ(namesOf(catalog()),
            (std::vector<std::string>{"Launch", "QA", std::string(255, 'x'), "Construction"}));
  EXPECT_TRUE(catalog()[3]["archivedAt"].is_null());
}

TEST_F(PhaseRoutesTest, CatalogReorderTakesExactlyTheActivePhases) {
  const std::string qa = createPhase("QA");
  const std::string old = createPhase("Old");
  ASSERT_EQ(call("DELETE", "/api/phases/" + old, "", admin_).status, 204);
  // Expected active order: Build, Launch, QA. Old is archived and must not appear.
  const std::vector<std::string> before = {w_.phase.id, w_.detachedPhase.id, qa};
  ASSERT_EQ(idsOf(catalog()), before);

  // Every one of these lists, including an empty one and one with a duplicate, is answered as a
  // stale view: 409 STALE_ORDER rather than 400. The reply carries currentIds and the full phases
  // list, so the page can redraw without another read.
  struct Case {
    const char* what;
    std::vector<std::string> ids;
  } refused[] = {
      {"one left out", {qa, w_.phase.id}},
      {"an archived one added", {qa, w_.phase.id, w_.detachedPhase.id, old}},
      {"an unknown one", {qa, w_.phase.id, newUuid()}},
      {"another organisation's", {qa, w_.phase.id, w_.detachedPhase.id, newUuid()}},
      {"one twice", {qa, w_.phase.id, w_.phase.id}},
      {"none", {}},
  };
  // Sent as manager, so managers may reorder the catalogue and not only admins.
  for (const auto& c : refused) {
    auto r = call("POST", "/api/phases/reorder", json{{"ids", c.ids}}, manager_);
    EXPECT_EQ(r.status, 409) << c.what << ": " << r.raw.body;
    EXPECT_EQ(r.body["code"], "STALE_ORDER") << c.what;
    EXPECT_EQ(r.body["currentIds"], before) << c.what;
    EXPECT_EQ(idsOf(r.body["phases"]), before) << c.what;
  }
  // A malformed id fails validation with 400 before any order is compared, while a well-formed
  // unknown id gets 409.
  EXPECT_EQ(call("POST", "/api/phases/reorder", json{{"ids", {"not-a-uuid"}}}, manager_).status, 400);
  EXPECT_EQ(idsOf(catalog()), before) << "a refused reorder changes nothing";

  auto moved = call("POST", "/api/phases/reorder", json{{"ids", {qa, w_.phase.id, w_.detachedPhase.id}}}, manager_);
  ASSERT_EQ(moved.status, 200) << moved.raw.body;
  EXPECT_EQ(namesOf(moved.body), (std::vector<std::string>{"QA", "Build", "Launch"}));
  // The reply renumbers sortOrder densely from 0 in the new order: QA 0, Build 1, Launch 2.
  for (std::size_t i = 0; i < moved.body.size(); ++i) EXPECT_EQ(moved.body[i]["sortOrder"], i);
  // The reply equals a fresh catalogue read, so the page can use it directly.
  EXPECT_EQ(catalog(), moved.body);
}

TEST_F(PhaseRoutesTest, ProjectPhasesAreCreatedAndAttachedLastAndNamesStayUniquePerProject) {
  const std::string base = "/api/projects/" + w_.project.id + "/phases";
  // The count the page sends may be stale: the phase still goes last.
  auto made = call("POST", base, json{{"name", "  Design "}, {"sort_order", 0}}, manager_);
  ASSERT_EQ(made.status, 201) << made.raw.body;
  EXPECT_EQ(made.body["name"], "Design");
  EXPECT_EQ(made.body["projectId"], w_.project.id);
  // Build holds 0, so appending gives Design 1; the sort_order of 0 that was sent is not used for
  // placement.
  EXPECT_EQ(made.body["sortOrder"], 1);
  EXPECT_EQ(namesOf(catalog()), (std::vector<std::string>{"Build", "Launch", "Design"}))
      << "a project's new phase joins the catalogue";

  // Attaching an existing catalogue phase takes no body and also appends: Launch gets sortOrder 2,
  // after Design.
  ASSERT_EQ(call("POST", base + "/" + w_.detachedPhase.id, "", manager_).status, 204);
  EXPECT_EQ(namesOf(projectPhases(w_.project.id)), (std::vector<std::string>{"Build", "Design", "Launch"}));
  EXPECT_EQ(projectPhases(w_.project.id)[2]["sortOrder"], 2);

  const std::string archived = createPhase("Archived one");
  ASSERT_EQ(call("DELETE", "/api/phases/" + archived, "", admin_).status, 204);
  // The catalogue accepts "dESIGN" (trimmed) beside "Design", so names are unique within a project
  // only, compared trimmed and case-folded.
  const std::string twin = createPhase("  dESIGN");
  // Taken after the archived phase and twin exist, so the check at the end catches any row that a
  // refused write leaves behind.
  const std::size_t catalogSize = catalog("all").size();
  // A null body means the request is sent without one; otherwise the body is serialised before
  // sending.
  struct Case {
    const char* what;
    std::string method, target;
    json body;
    int status;
    const char* code;
  } refused[] = {
      {"a name already on the project, folded", "POST", base, json{{"name", "BUILD "}}, 409, "PHASE_NAME_TAKEN"},
      {"a catalog phase whose name is on the project", "POST", base + "/" + twin, json(), 409, "PHASE_NAME_TAKEN"},
      {"a phase attached twice", "POST", base + "/" + w_.detachedPhase.id, json(), 409, "PHASE_ALREADY_ATTACHED"},
      {"an archived phase", "POST", base + "/" + archived, json(), 409, "PHASE_ARCHIVED"},
      {"an unknown phase", "POST", base + "/" + newUuid(), json(), 404, "NOT_FOUND"},
      {"a malformed phase id", "POST", base + "/nope", json(), 404, "NOT_FOUND"},
      {"a blank name", "POST", base, json{{"name", " "}}, 400, "VALIDATION_ERROR"},
      {"a negative count", "POST", base, json{{"name", "X"}, {"sort_order", -1}}, 400, "VALIDATION_ERROR"},
      {"a rename to a name its project has", "PATCH", "/api/phases/" + w_.detachedPhase.id,
       json{{"name", "design"}}, 409, "PHASE_NAME_TAKEN"},
  };
  // The order of checks shows here. An unknown or malformed phase id gives 404 NOT_FOUND, unlike
  // the catalogue reorder's 400. A negative sort_order is still refused with 400, even though its
  // value never decides placement.
  for (const auto& c : refused) {
    auto r = call(c.method, c.target, c.body.is_null() ? "" : c.body.dump(), manager_);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.raw.body;
    EXPECT_EQ(r.body["code"], c.code) << c.what;
  }
  EXPECT_EQ(namesOf(projectPhases(w_.project.id)), (std::vector<std::string>{"Build", "Design", "Launch"}));
  EXPECT_EQ(catalog("all").size(), catalogSize) << "refused writes leave nothing behind";
  // twin is attached to no project, so it may take the exact name "Design" that the Website
  // project already uses.
  EXPECT_EQ(call("PATCH", "/api/phases/" + twin, json{{"name", "Design"}}, manager_).status, 200)
      << "a phase on no project may share a name";
}

// Rows are inserted straight through the store, skipping the routes, to reach 1000 catalogue rows:
// Build and Launch plus 998 fillers with sortOrder 2 to 999.
TEST_F(PhaseRoutesTest, NoRouteMakesAPhasePastTheCatalogueLimit) {
  // Build and Launch are in the catalogue; archived phases count too.
  store_->write([&](Tx& tx) {
    // The filler at i == 0 is archived at now_, so the 1000 include an archived row and the
    // refusal below counts it.
    for (int i = 0; i < 998; ++i)
      tx.work().insertPhase(Phase{newUuid(), w_.orgA, "Filler " + std::to_string(i), 2 + i,
                                  i == 0 ? OptInt(now_) : std::nullopt});
  });
  // A read check that the store now holds 1000 rows for the organisation.
  ASSERT_EQ(catalog("all").size(), 1000u);
  const auto before = projectPhases(w_.project.id);
  struct Case {
    const char* route;
    std::string target;
  } cases[] = {{"the catalogue's create", "/api/phases"},
               {"a project's create", "/api/projects/" + w_.project.id + "/phases"}};
  // Both create paths answer 409 TOO_MANY_PHASES. The project route must refuse before creating
  // the catalogue row it would attach.
  for (const auto& c : cases) {
    auto r = call("POST", c.target, json{{"name", "One too many"}}, manager_);
    EXPECT_EQ(r.status, 409) << c.route << ": " << r.raw.body;
    EXPECT_EQ(r.body["code"], "TOO_MANY_PHASES") << c.route;
  }
  EXPECT_EQ(catalog("all").size(), 1000u) << "nothing is added";
  // The project's whole list is compared, so any new attachment would show.
  EXPECT_EQ(projectPhases(w_.project.id), before) << "nothing is attached";
}

TEST_F(PhaseRoutesTest, DetachingKeepsTheTimeLoggedToThePhase) {
  auto body = entryBody(today());
  // Logged against Build by a member; detaching must neither rewrite nor drop this entry's phase.
  body["phase_id"] = w_.phase.id;
  auto logged = call("POST", "/api/time-entries", body, member_);
  ASSERT_EQ(logged.status, 201) << logged.raw.body;
  const std::string entryId = logged.body["id"];

  const std::string target = "/api/projects/" + w_.project.id + "/phases/" + w_.phase.id;
  // The project has only Build, so detaching it empties the project's list.
  ASSERT_EQ(call("DELETE", target, "", manager_).status, 204);
  EXPECT_EQ(projectPhases(w_.project.id), json::array());
  // A second detach answers 404 because the attachment is gone, even though the phase itself still
  // exists.
  EXPECT_EQ(call("DELETE", target, "", manager_).status, 404) << "no longer on the project";

  auto entries = call("GET", "/api/time-entries?from=" + today() + "&to=" + today(), "", member_);
  ASSERT_EQ(entries.status, 200) << entries.raw.body;
  bool found = false;
  // The entry is found by id in the day's list, and it still carries Build's id after the project
  // stopped listing that phase.
  for (const auto& e : entries.body)
    if (e["id"] == entryId) {
      found = true;
      EXPECT_EQ(e["phaseId"], w_.phase.id);
    }
  EXPECT_TRUE(found) << entries.body;
  // The active catalogue still holds Build and Launch; detaching leaves the catalogue row in
  // place.
  EXPECT_EQ(catalog().size(), 2u) << "the phase stays in the catalogue";

  // The phase is active and no longer on the project, so attaching it again is accepted.
  ASSERT_EQ(call("POST", target, "", manager_).status, 204) << "and can be attached again";
}

TEST_F(PhaseRoutesTest, ProjectReorderNeedsTheCurrentOrderAndAPermutation) {
  const std::string base = "/api/projects/" + w_.project.id + "/phases";
  // Build comes from the fixture; Launch attached here and QA created here give the order Build,
  // Launch, QA.
  ASSERT_EQ(call("POST", base + "/" + w_.detachedPhase.id, "", manager_).status, 204);
  auto made = call("POST", base, json{{"name", "QA"}}, manager_);
  ASSERT_EQ(made.status, 201) << made.raw.body;
  const std::string build = w_.phase.id, launch = w_.detachedPhase.id, qa = made.body["id"];
  const std::vector<std::string> current = {build, launch, qa};
  ASSERT_EQ(idsOf(projectPhases(w_.project.id)), current);

  // expected_ids is the order the page last saw, and ids is the order it wants. expected_ids must
  // match the current order exactly, position by position, and ids must be a permutation of it.
  // Either failure gives 409 STALE_ORDER with the current order.
  struct Case {
    const char* what;
    std::vector<std::string> expected, ids;
  } refused[] = {
      {"expected misses a phase added meanwhile", {build, launch}, {launch, build}},
      {"expected in another order", {launch, build, qa}, {qa, build, launch}},
      {"ids drop a phase", current, {qa, build}},
      {"ids name one twice", current, {qa, qa, build}},
      {"ids name another phase", current, {qa, build, newUuid()}},
  };
  for (const auto& c : refused) {
    auto r = call("POST", base + "/reorder", json{{"expected_ids", c.expected}, {"ids", c.ids}}, manager_);
    EXPECT_EQ(r.status, 409) << c.what << ": " << r.raw.body;
    EXPECT_EQ(r.body["code"], "STALE_ORDER") << c.what;
    EXPECT_EQ(r.body["currentIds"], current) << c.what;
    EXPECT_EQ(idsOf(r.body["phases"]), current) << c.what;
  }
  // Leaving out expected_ids is a malformed request, 400, not a stale one.
  EXPECT_EQ(call("POST", base + "/reorder", json{{"ids", current}}, manager_).status, 400) << "expected_ids required";
  EXPECT_EQ(idsOf(projectPhases(w_.project.id)), current) << "refused moves change nothing";

  // The third of four dropped on the first.
  auto fourth = call("POST", base, json{{"name", "Support"}}, manager_);
  ASSERT_EQ(fourth.status, 201);
  const std::string support = fourth.body["id"];
  // expected_ids lists four because Support was just appended; the old three would be refused as
  // stale.
  auto moved = call("POST", base + "/reorder",
                    json{{"expected_ids", {build, launch, qa, support}}, {"ids", {qa, build, launch, support}}},
                    manager_);
  ASSERT_EQ(moved.status, 200) << moved.raw.body;
  EXPECT_EQ(namesOf(moved.body), (std::vector<std::string>{"QA", "Build", "Launch", "Support"}));
  // Renumbered 0 to 3 in the new order: QA 0, Build 1, Launch 2, Support 3.
  for (std::size_t i = 0; i < moved.body.size(); ++i) EXPECT_EQ(moved.body[i]["sortOrder"], i);
  EXPECT_EQ(projectPhases(w_.project.id), moved.body);
  EXPECT_EQ(namesOf(catalog()), (std::vector<std::string>{"Build", "Launch", "QA", "Support"}))
      << "a project's order is its own";
}

// A client project at 100.00 an hour, with a fixed-fee Build phase from the
// start of May.
class TermsTest : public PhaseRoutesTest {
 protected:
  // Creates "Scoped" through the manual route with client_id null and client_name Acme, and keeps
  // the clientId from the reply for the terms route. If the create fails, the ASSERT ends SetUp
  // and googletest does not run the test body.
  void SetUp() override {
    PhaseRoutesTest::SetUp();
    auto r = call(
        "POST", "/api/projects/manual",
        json{{"project", {{"client_id", nullptr}, {"name", "Scoped"}, {"type", "tm"}, {"bill_by", "project"},
                          {"hourly_rate_minor", 10000}}},
             {"client_name", "Acme"},
             {"phases",
              {{{"phase_id", w_.phase.id}, {"name", "Build"}, {"pricing_model", "fixed_fee"}, {"bill_by", "none"},
                {"invoice_by", "upfront"}, {"effective_from", "2026-05-01T00:00:00Z"}, {"fixed_fee_minor", 900000}}}}},
        manager_);
    ASSERT_EQ(r.status, 201) << r.raw.body;
    projectId_ = r.body["id"];
    clientId_ = r.body["clientId"];
  }
  // Returns the first of the project's commercial scopes with exactly this name. On a miss it
  // records a non-fatal failure and returns an empty object, so the caller's fields read as null
  // and its own checks fail too.
  json scope(const std::string& name) {
    for (const auto& s : call("GET", "/api/projects/" + projectId_ + "/commercial-scopes", "", admin_).body)
      if (s["name"] == name) return s;
    ADD_FAILURE() << "no scope " << name;
    return json::object();
  }
  // Fills what every terms save needs and the caller left out: the scope's id, a start at the
  // current clock, a null currency and the "active" setup state. It then posts as manager unless a
  // token is given. Keys the caller set are kept, which is how tests send a bad start, currency or
  // state.
  Reply save(const std::string& scopeName, json terms, const std::string& token = "") {
    terms["scopeId"] = scope(scopeName)["id"];
    if (!terms.contains("effectiveFrom")) terms["effectiveFrom"] = formatInstant(now_);
    if (!terms.contains("currency")) terms["currency"] = nullptr;
    if (!terms.contains("setupState")) terms["setupState"] = "active";
    return call("POST", "/api/clients/" + clientId_ + "/commercial-terms", terms,
                token.empty() ? manager_ : token);
  }
  std::string projectId_, clientId_;
};

TEST_F(TermsTest, AttachingToAClientProjectGivesThePhaseAScopePricedAsTheProject) {
  // Launch is attached and QA created on the client project; each should get a phase scope.
  ASSERT_EQ(call("POST", "/api/projects/" + projectId_ + "/phases/" + w_.detachedPhase.id, "", manager_).status, 204);
  auto made = call("POST", "/api/projects/" + projectId_ + "/phases", json{{"name", "QA"}}, manager_);
  ASSERT_EQ(made.status, 201) << made.raw.body;
  // Both new phase scopes inherit: their effective pricing is the root's time_and_materials,
  // billed by project at 10000, and fieldSources names project_root as the source.
  for (const char* name : {"Launch", "QA"}) {
    const auto s = scope(name);
    EXPECT_EQ(s["scopeKind"], "phase") << name;
    EXPECT_EQ(s["pricingInheritance"], "inherit") << name;
    EXPECT_EQ(s["pricingModel"], "time_and_materials") << name;
    EXPECT_EQ(s["billBy"], "project") << name;
    EXPECT_EQ(s["hourlyRateMinor"], 10000) << name;
    EXPECT_EQ(s["effectiveTerms"]["fieldSources"]["pricingModel"], "project_root") << name;
  }
  // Build keeps the override given at creation; its start comes back in millisecond form.
  const auto build = scope("Build");
  EXPECT_EQ(build["pricingInheritance"], "override");
  EXPECT_EQ(build["pricingModel"], "fixed_fee");
  EXPECT_EQ(build["fixedFeeMinor"], 900000);
  EXPECT_EQ(build["effectiveFrom"], "2026-05-01T00:00:00.000Z");

  // Renaming the phase renames its scope.
  ASSERT_EQ(call("PATCH", "/api/phases/" + w_.detachedPhase.id, json{{"name", "Go-live"}}, admin_).status, 200);
  // The scope is found by its new name and still points at the same phase.
  EXPECT_EQ(scope("Go-live")["phaseId"], w_.detachedPhase.id);
}

TEST_F(TermsTest, EachShapeIsAcceptedAndEverythingElseRefused) {
  // An empty field means the save must be accepted; otherwise field is the path the 400 must
  // report. The shown rules: a root scope cannot inherit, and inherit needs all three fields set
  // to inherit and no amount. fixed_fee needs billBy none, a fee of at least 0 and no rate, and
  // refuses invoiceBy actuals. time_and_materials needs invoiceBy actuals, no fee, and billBy
  // people, or billBy project with a rate. non_billable needs invoiceBy none and no rate.
  struct Case {
    const char* what;
    const char* scope;
    json terms;
    const char* field;  // empty: accepted
  } cases[] = {
      {"inherit", "Build", {{"pricingModel", "inherit"}, {"billBy", "inherit"}, {"invoiceBy", "inherit"}}, ""},
      {"fixed fee by milestones", "Build",
       {{"pricingModel", "fixed_fee"}, {"billBy", "none"}, {"invoiceBy", "milestones"}, {"fixedFeeMinor", 0}}, ""},
      {"time and materials at the scope's rate", "Build",
       {{"pricingModel", "time_and_materials"}, {"billBy", "project"}, {"invoiceBy", "actuals"},
        {"hourlyRateMinor", 12500}},
       ""},
      {"time and materials at person rates", "Build",
       {{"pricingModel", "time_and_materials"}, {"billBy", "people"}, {"invoiceBy", "actuals"}}, ""},
      {"non-billable", "Build", {{"pricingModel", "non_billable"}, {"billBy", "none"}, {"invoiceBy", "none"}}, ""},
      {"the root priced on its own", "Scoped",
       {{"pricingModel", "fixed_fee"}, {"billBy", "none"}, {"invoiceBy", "completion"}, {"fixedFeeMinor", 500000}},
       ""},

      {"the root inheriting", "Scoped",
       {{"pricingModel", "inherit"}, {"billBy", "inherit"}, {"invoiceBy", "inherit"}}, "pricingModel"},
      {"inherit with a fee", "Build",
       {{"pricingModel", "inherit"}, {"billBy", "inherit"}, {"invoiceBy", "inherit"}, {"fixedFeeMinor", 1}},
       "fixedFeeMinor"},
      {"inherit billed by project", "Build",
       {{"pricingModel", "inherit"}, {"billBy", "project"}, {"invoiceBy", "inherit"}}, "billBy"},
      {"a fixed fee invoicing actuals", "Build",
       {{"pricingModel", "fixed_fee"}, {"billBy", "none"}, {"invoiceBy", "actuals"}, {"fixedFeeMinor", 1}},
       "invoiceBy"},
      {"a fixed fee without a fee", "Build",
       {{"pricingModel", "fixed_fee"}, {"billBy", "none"}, {"invoiceBy", "completion"}}, "fixedFeeMinor"},
      {"a fixed fee with a rate", "Build",
       {{"pricingModel", "fixed_fee"}, {"billBy", "none"}, {"invoiceBy", "upfront"}, {"fixedFeeMinor", 1},
        {"hourlyRateMinor", 1}},
       "hourlyRateMinor"},
      {"a fixed fee billed by project", "Build",
       {{"pricingModel", "fixed_fee"}, {"billBy", "project"}, {"invoiceBy", "upfront"}, {"fixedFeeMinor", 1}},
       "billBy"},
      {"time and materials with a rate but billed by activity", "Build",
       {{"pricingModel", "time_and_materials"}, {"billBy", "tasks"}, {"invoiceBy", "actuals"},
        {"hourlyRateMinor", 1}},
       "hourlyRateMinor"},
      {"time and materials by project without a rate", "Build",
       {{"pricingModel", "time_and_materials"}, {"billBy", "project"}, {"invoiceBy", "actuals"}},
       "hourlyRateMinor"},
      {"time and materials on completion", "Build",
       {{"pricingModel", "time_and_materials"}, {"billBy", "people"}, {"invoiceBy", "completion"}}, "invoiceBy"},
      {"time and materials without a rate source", "Build",
       {{"pricingModel", "time_and_materials"}, {"billBy", "none"}, {"invoiceBy", "actuals"}}, "billBy"},
      {"time and materials with a fee", "Build",
       {{"pricingModel", "time_and_materials"}, {"billBy", "people"}, {"invoiceBy", "actuals"},
        {"fixedFeeMinor", 1}},
       "fixedFeeMinor"},
      {"non-billable invoiced", "Build",
       {{"pricingModel", "non_billable"}, {"billBy", "none"}, {"invoiceBy", "completion"}}, "invoiceBy"},
      {"non-billable with a rate", "Build",
       {{"pricingModel", "non_billable"}, {"billBy", "none"}, {"invoiceBy", "none"}, {"hourlyRateMinor", 1}},
       "hourlyRateMinor"},
      {"a currency", "Build",
       {{"pricingModel", "non_billable"}, {"billBy", "none"}, {"invoiceBy", "none"}, {"currency", "USD"}},
       "currency"},
      {"an unknown model", "Build", {{"pricingModel", "retainer"}, {"billBy", "none"}, {"invoiceBy", "none"}},
       "pricingModel"},
      {"a negative fee", "Build",
       {{"pricingModel", "fixed_fee"}, {"billBy", "none"}, {"invoiceBy", "upfront"}, {"fixedFeeMinor", -1}},
       "fixedFeeMinor"},
      {"an effective time without a zone", "Build",
       {{"pricingModel", "non_billable"}, {"billBy", "none"}, {"invoiceBy", "none"},
        {"effectiveFrom", "2026-06-09T10:13:20"}},
       "effectiveFrom"},
      {"another setup state", "Build",
       {{"pricingModel", "non_billable"}, {"billBy", "none"}, {"invoiceBy", "none"}, {"setupState", "ready"}},
       "setupState"},
      {"an unknown key", "Build",
       {{"pricingModel", "non_billable"}, {"billBy", "none"}, {"invoiceBy", "none"}, {"notes", "x"}}, ""},
  };
  // Build's current version before the loop; it is raised once for each accepted Build save below.
  std::int64_t version = scope("Build")["termsVersion"];
  for (const auto& c : cases) {
    // Each save moves the clock one second, so every start that save defaults is at the clock and
    // strictly after the one before.
    now_ += 1000;
    auto r = save(c.scope, c.terms);
    // The unknown key case has an empty field yet must be refused, so it is picked out by its
    // description, and its path is not checked.
    const bool unknownKey = std::string(c.what) == "an unknown key";
    if (std::string(c.field).empty() && !unknownKey) {
      EXPECT_EQ(r.status, 201) << c.what << ": " << r.raw.body;
      EXPECT_EQ(r.body["effectiveFrom"], formatInstant(now_)) << c.what;
      // Saves on the Scoped root add versions to that scope, not to Build.
      if (std::string(c.scope) == "Build") ++version;
      continue;
    }
    EXPECT_EQ(r.status, 400) << c.what << ": " << r.raw.body;
    if (!unknownKey) {
      EXPECT_EQ(r.body.value("path", ""), c.field) << c.what << ": " << r.raw.body;
    }
  }
  // Build ends priced on its own, so its version is its own newest.
  EXPECT_EQ(scope("Build")["termsVersion"], version) << "refused terms add no version";
  // Build's last accepted case is non-billable, and none of the refused cases after it replaced
  // those terms.
  EXPECT_EQ(scope("Build")["pricingModel"], "non_billable");
}

TEST_F(TermsTest, VersionsStartStrictlyAfterTheCurrentOneAndNearTheClock) {
  const json nonBillable = {{"pricingModel", "non_billable"}, {"billBy", "none"}, {"invoiceBy", "none"}};
  const Millis current = 1'777'593'600'000;  // Build's terms: 2026-05-01T00:00:00Z
  ASSERT_EQ(scope("Build")["effectiveFrom"], formatInstant(current));

  // The cases run in order, and each accepted save becomes the current version for the next. Six
  // minutes either side of the clock is refused, and exactly five ahead is accepted. Repeating
  // that instant is refused for not being strictly after the current start. One millisecond later
  // is refused by the five-minute window.
  struct Case {
    const char* what;
    Millis at;
    int status;
  } cases[] = {
      {"six minutes ahead", now_ + 6 * 60'000, 409},
      {"six minutes behind", now_ - 6 * 60'000, 409},
      {"five minutes ahead", now_ + 5 * 60'000, 201},
      {"the same instant again", now_ + 5 * 60'000, 409},
      {"one millisecond later", now_ + 5 * 60'000 + 1, 409},  // past the window now
  };
  for (const auto& c : cases) {
    json body = nonBillable;
    body["effectiveFrom"] = formatInstant(c.at);
    auto r = save("Build", body);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.raw.body;
    if (c.status == 409) {
      EXPECT_EQ(r.body["code"], "EFFECTIVE_FROM_REFUSED") << c.what;
    }
  }

  // Two saves in the same millisecond: the page sends the later of now and
  // one millisecond after the scope's newest start, so both land.
  now_ += 5 * 60'000;
  // With the clock moved five minutes, now_ equals the newest start, so max(now_, newest + 1)
  // picks newest + 1. The first save starts 1 ms after it and the second 1 ms after that, with no
  // clock movement in between.
  for (int i = 0; i < 2; ++i) {
    const Millis newest = *parseInstant(scope("Build")["effectiveFrom"].get<std::string>());
    json body = nonBillable;
    body["effectiveFrom"] = formatInstant(std::max(now_, newest + 1));
    auto r = save("Build", body);
    ASSERT_EQ(r.status, 201) << r.raw.body;
    EXPECT_EQ(r.body["effectiveFrom"], formatInstant(newest + 1));
  }
  // One version from SetUp, one from the five-minutes-ahead save, and these two.
  EXPECT_EQ(scope("Build")["termsVersion"], 4);
}

// Back to the project's pricing from a given day: earlier time keeps the
// phase's own terms, later time takes the root's.
TEST_F(TermsTest, InheritingIsAVersionSoEarlierTimeKeepsItsTerms) {
  // Inserts a one-hour billable entry on Build for the Scoped project directly through the store,
  // dated the given day, skipping the time-entry route.
  const auto entry = [&](const std::string& date) {
    store_->write([&](Tx& tx) {
      TimeEntry e;
      e.id = newUuid();
      e.orgId = w_.orgA;
      e.userId = w_.member.id;
      e.projectId = projectId_;
      e.phaseId = w_.phase.id;
      e.taskId = w_.design.id;
      e.spentDate = date;
      e.hoursSeconds = 3600;
      e.billable = true;
      e.createdAt = e.updatedAt = now_;
      tx.time().insertEntry(e);
    });
  };
  // Reads the project dashboard's billable total in minor units.
  const auto billed = [&] {
    auto r = call("GET", "/api/projects/" + projectId_ + "/dashboard", "", admin_);
    EXPECT_EQ(r.status, 200) << r.raw.body;
    return r.body["totals"]["billableAmountMinor"];
  };
  entry("2026-06-08");  // under the fixed fee: no hourly value
  EXPECT_EQ(billed(), 0);
  // Inheriting is saved as a new version starting at the clock (2026-06-09 10:13), so the
  // fixed-fee version still covers earlier time.
  auto r = save("Build", {{"pricingModel", "inherit"}, {"billBy", "inherit"}, {"invoiceBy", "inherit"}});
  ASSERT_EQ(r.status, 201) << r.raw.body;
  EXPECT_EQ(r.body["pricingInheritance"], "inherit");
  EXPECT_EQ(r.body["pricingModel"], "time_and_materials") << "the project's terms now apply";
  EXPECT_EQ(r.body["setupState"], "active");
  EXPECT_EQ(r.body["effectiveFrom"], formatInstant(now_)) << "its own newest start, for the next save";
  entry("2026-06-09");
  // The first entry still adds 0 under the fixed fee; 3600 seconds at 10000 an hour adds 10000.
  EXPECT_EQ(billed(), 10000) << "yesterday stays under the fixed fee; today is at the project's rate";
}

TEST_F(TermsTest, RolesTenantsAndTheFeatureSwitch) {
  const json nonBillable = {{"pricingModel", "non_billable"}, {"billBy", "none"}, {"invoiceBy", "none"}};
  // Another client's scope, and another organisation's.
  auto other = call("POST", "/api/clients", json{{"name", "Other"}}, manager_);
  ASSERT_EQ(other.status, 201) << other.raw.body;
  json body = nonBillable;
  body["scopeId"] = scope("Build")["id"];
  body["effectiveFrom"] = formatInstant(now_);
  // 404 rather than 403: the scope is looked up under the client named in the path.
  EXPECT_EQ(call("POST", "/api/clients/" + other.body["id"].get<std::string>() + "/commercial-terms", body, manager_)
                .status,
            404);
  // An unknown scope id under the right client is also 404.
  body["scopeId"] = newUuid();
  EXPECT_EQ(call("POST", "/api/clients/" + clientId_ + "/commercial-terms", body, manager_).status, 404);
  // A user from another organisation: our ids are unknown to their token, so the save answers 404
  // rather than 403.
  const std::string outsider = signIn(w_.otherOrgUser).access;
  EXPECT_EQ(save("Build", nonBillable, outsider).status, 404);
  // A member of the organisation is refused with 403 for setting terms.
  EXPECT_EQ(save("Build", nonBillable, member_).status, 403);

  const std::string project = "/api/projects/" + w_.project.id;
  // One request for each phase write route; the reorder bodies list ids that are valid in our
  // organisation.
  struct Write {
    std::string method, target;
    json body;
  } writes[] = {
      {"POST", "/api/phases", json{{"name", "X"}}},
      {"PATCH", "/api/phases/" + w_.phase.id, json{{"name", "X"}}},
      {"DELETE", "/api/phases/" + w_.phase.id, json()},
      {"POST", "/api/phases/" + w_.phase.id + "/unarchive", json()},
      {"POST", "/api/phases/reorder", json{{"ids", {w_.detachedPhase.id, w_.phase.id}}}},
      {"POST", project + "/phases", json{{"name", "X"}}},
      {"POST", project + "/phases/" + w_.detachedPhase.id, json()},
      {"DELETE", project + "/phases/" + w_.phase.id, json()},
      {"POST", project + "/phases/reorder", json{{"expected_ids", {w_.phase.id}}, {"ids", {w_.phase.id}}}},
  };
  const json catalogBefore = catalog("all"), phasesBefore = projectPhases(w_.project.id);
  // A null body is sent empty, as in the project phase test.
  const auto send = [&](const Write& w, const std::string& token) {
    return call(w.method, w.target, w.body.is_null() ? "" : w.body.dump(), token);
  };
  for (const auto& w : writes) {
    EXPECT_EQ(send(w, member_).status, 403) << w.method << ' ' << w.target;
    // The other organisation's admin names our ids: they do not exist there.
    const auto foreign = send(w, outsider);
    // Only the two routes without an id in the path are skipped, and their replies to the outsider
    // are not checked; every other route must answer the outsider 404.
    if (w.target != "/api/phases" && w.target != "/api/phases/reorder") {
      EXPECT_EQ(foreign.status, 404) << w.method << ' ' << w.target << ": " << foreign.raw.body;
    }
  }
  // With project_phases off, every phase write answers 403 FEATURE_DISABLED, even for admin.
  ASSERT_EQ(call("PATCH", "/api/orgs/me/features", json{{"features", {{"project_phases", false}}}}, admin_).status,
            200);
  for (const auto& w : writes) {
    auto r = send(w, admin_);
    EXPECT_EQ(r.status, 403) << w.method << ' ' << w.target;
    EXPECT_EQ(r.body["code"], "FEATURE_DISABLED") << w.method << ' ' << w.target;
  }
  // Switched back on for the final reads, which must equal the state before any of the refused
  // writes.
  ASSERT_EQ(call("PATCH", "/api/orgs/me/features", json{{"features", {{"project_phases", true}}}}, admin_).status,
            200);
  EXPECT_EQ(catalog("all"), catalogBefore);
  EXPECT_EQ(projectPhases(w_.project.id), phasesBefore);
}

// The pure rules behind the terms call.
TEST(TermsRules, StartMustFollowTheCurrentVersionWithinTheClockWindow) {
  // Calls termsStartFault directly; a returned value means the start is refused. Current starts at
  // 1,000,000 ms and the clock reads 2,000,000.
  CommercialTerms current;
  current.effectiveFrom = 1'000'000;
  const Millis now = 2'000'000;
  // With current null, only the clock window applies, and both ends are inclusive: now plus or
  // minus kTermsClockWindow passes, and one millisecond further fails. Current's own start is
  // 1,000,000 ms behind the clock, outside the window.
  struct Case {
    Millis at;
    const CommercialTerms* current;
    bool refused;
  } cases[] = {
      {now, &current, false},
      {now, nullptr, false},
      {current.effectiveFrom, nullptr, true},  // far behind the clock
      {now - kTermsClockWindow, nullptr, false},
      {now - kTermsClockWindow - 1, nullptr, true},
      {now + kTermsClockWindow, nullptr, false},
      {now + kTermsClockWindow + 1, nullptr, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(termsStartFault(c.at, c.current, now).has_value(), c.refused) << c.at;
  // A current version starting 1000 ms after the clock: a start equal to it is refused and one
  // millisecond later is accepted, so a new start must be strictly after the current one.
  CommercialTerms late;
  late.effectiveFrom = now + 1000;
  EXPECT_TRUE(termsStartFault(now + 1000, &late, now));
  EXPECT_FALSE(termsStartFault(now + 1001, &late, now));
}

}  // namespace
}  // namespace velmora::testing

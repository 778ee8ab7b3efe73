// Invoice plans of fixed fees: the default plan a priced fee gets, replacing
// a plan (sums, stale terms, locks), marking parts invoiceable, and who may
// read and write them.
#include "fixture.h"
#include "storage/migrations.h"
#include "storage/sql/pg_driver.h"
#include "storage/sql/sqlite_driver.h"

namespace velmora::testing {
namespace {

// Creates the Acme client as the manager, then as admin a fixed-price project with a 250000 fee
// and one fixed-fee phase, which yields two commercial scopes: the project root first and the
// phase second.
class InvoicePlansTest : public SignedInTest {
 protected:
  void SetUp() override {
    SignedInTest::SetUp();
    auto client = call("POST", "/api/clients", json{{"name", "Acme"}}, manager_);
    ASSERT_EQ(client.status, 201) << client.raw.body;
    acme_ = client.body["id"];
    auto made = call("POST", "/api/projects/manual",
                     json{{"project",
                           {{"client_id", acme_}, {"name", "Website"}, {"type", "fixed"}, {"bill_by", "none"},
                            {"fee_minor", 250000}}},
                          {"phases", {fixedPhase("Design")}}},
                     admin_);
    ASSERT_EQ(made.status, 201) << made.raw.body;
    project_ = made.body["id"];
    const auto scopes = call("GET", "/api/projects/" + project_ + "/commercial-scopes", "", admin_).body;
    ASSERT_EQ(scopes.size(), 2u);
    rootScope_ = scopes[0]["id"];
    phaseScope_ = scopes[1]["id"];
  }

  // A phase priced at a 500000 fixed fee, invoiced on completion and without budget, whose
  // effective instant is given explicitly.
  static json fixedPhase(const std::string& name) {
    return {{"name", name}, {"pricing_model", "fixed_fee"}, {"bill_by", "none"},
            {"invoice_by", "completion"}, {"effective_from", "2026-06-08T22:00:00.000Z"},
            {"hourly_rate_minor", nullptr}, {"fixed_fee_minor", 500000}, {"budget", nullptr}};
  }

  // A new version of the phase's terms; each starts just after the last.
  Reply price(const std::string& pricingModel, const std::string& invoiceBy, json fee,
              const std::string& token = "") {
    // Each call increments saves_ and starts the new terms at now_ plus 1000 ms times saves_, so
    // the first save is one second after now_, the second two seconds, and each version is later
    // than the last; fixed fees bill by none without an hourly rate, other models bill by project
    // at 9000.
    const bool fixed = pricingModel == "fixed_fee";
    json body = {{"scopeId", phaseScope_}, {"effectiveFrom", formatInstant(now_ + 1000 * ++saves_)},
                 {"pricingModel", pricingModel}, {"billBy", fixed ? "none" : "project"},
                 {"invoiceBy", invoiceBy}, {"currency", nullptr}, {"fixedFeeMinor", fee},
                 {"hourlyRateMinor", fixed ? json(nullptr) : json(9000)}, {"setupState", "active"}};
    return call("POST", "/api/clients/" + acme_ + "/commercial-terms", body, token.empty() ? admin_ : token);
  }

  json plans(const std::string& token = "") {
    auto r = call("GET", "/api/projects/" + project_ + "/invoice-plans", "", token.empty() ? admin_ : token);
    EXPECT_EQ(r.status, 200) << r.raw.body;
    return r.body;
  }
  // Returns the plan whose scopeId matches, or a null json when that scope has no plan, which
  // tests use to show a plan was removed.
  json planOf(const std::string& scopeId, const std::string& token = "") {
    for (const auto& p : plans(token))
      if (p["scopeId"] == scopeId) return p;
    return nullptr;
  }

  static json milestone(const std::string& label, std::int64_t amount, json dueOn = nullptr) {
    return {{"label", label}, {"amountMinor", amount}, {"dueOn", dueOn}};
  }
  Reply savePlan(const json& body, const std::string& token = "", const std::string& scope = "") {
    // An empty scope targets the phase scope; an empty token acts as the admin.
    return call("PUT", "/api/clients/" + acme_ + "/commercial-scopes/" + (scope.empty() ? phaseScope_ : scope) +
                           "/invoice-plan",
                body, token.empty() ? admin_ : token);
  }
  // Always asks for the eligible state; the client argument lets a test address the component
  // through a client it does not belong to.
  Reply mark(const std::string& componentId, const std::string& token = "", const std::string& client = "") {
    return call("PATCH",
                "/api/clients/" + (client.empty() ? acme_ : client) + "/commercial-invoice-components/" + componentId,
                json{{"eligibilityState", "eligible"}}, token.empty() ? admin_ : token);
  }

  std::string acme_, project_, rootScope_, phaseScope_;
  int saves_ = 0;
};

TEST_F(InvoicePlansTest, APricedFeeGetsTheDefaultPlanOfItsInvoiceBy) {
  // Both fees made with the project have a plan: the root's from the project's fee.
  const json root = planOf(rootScope_);
  ASSERT_FALSE(root.is_null());
  EXPECT_EQ(root["scopeKind"], "project_root");
  EXPECT_EQ(root["fixedFeeMinor"], 250000);
  ASSERT_EQ(root["components"].size(), 1u);
  EXPECT_EQ(root["components"][0]["componentKind"], "completion");
  EXPECT_EQ(planOf(phaseScope_)["scopeKind"], "phase");

  struct Case {
    const char* invoiceBy;
    const char* kind;
    const char* state;
  } cases[] = {{"upfront", "upfront", "eligible"},
               {"completion", "completion", "pending"},
               {"milestones", "milestone", "pending"}};
  // The phase starts at terms version 1 and every price call adds one, so after the first case
  // saves_ is 1 and the version is 2; upfront becomes eligible at once while completion and
  // milestones wait as pending.
  for (const auto& c : cases) {
    ASSERT_EQ(price("fixed_fee", c.invoiceBy, 100000).status, 201) << c.invoiceBy;
    const json plan = planOf(phaseScope_);
    ASSERT_FALSE(plan.is_null()) << c.invoiceBy;
    EXPECT_EQ(plan["invoiceBy"], c.invoiceBy);
    EXPECT_EQ(plan["fixedFeeMinor"], 100000);
    EXPECT_EQ(plan["termsVersion"], 1 + saves_) << c.invoiceBy;
    EXPECT_EQ(plan["locked"], false);
    ASSERT_EQ(plan["components"].size(), 1u) << c.invoiceBy;
    EXPECT_EQ(plan["components"][0]["componentKind"], c.kind);
    EXPECT_EQ(plan["components"][0]["eligibilityState"], c.state);
    EXPECT_EQ(plan["components"][0]["amountMinor"], 100000);
  }
  // Re-pricing the same way keeps the plan as it is; pricing by time removes it.
  const auto before = planOf(phaseScope_)["components"][0]["id"];
  ASSERT_EQ(price("fixed_fee", "milestones", 100000).status, 201);
  EXPECT_EQ(planOf(phaseScope_)["components"][0]["id"], before);
  ASSERT_EQ(price("time_and_materials", "actuals", nullptr).status, 201);
  EXPECT_TRUE(planOf(phaseScope_).is_null());
  EXPECT_EQ(plans().size(), 1u);
}

TEST_F(InvoicePlansTest, MilestonesMustBeNamedPositiveAndAddUpToTheFeeExactly) {
  ASSERT_EQ(price("fixed_fee", "milestones", 100000).status, 201);
  const json before = planOf(phaseScope_);
  const auto version = before["termsVersion"];
  // The fee is 100000, shown as 1000.00 in messages: three parts of 33333 total 99999 and two of
  // 60000 total 120000, so both are refused for not matching exactly.
  struct Case {
    const char* what;
    json milestones;
    const char* message;
  } cases[] = {
      {"none", json::array(), "Add at least one milestone."},
      {"a blank name", {milestone("  ", 100000)}, "Every milestone needs a name and a positive amount."},
      {"a zero amount", {milestone("A", 100000), milestone("B", 0)},
       "Every milestone needs a name and a positive amount."},
      {"a missing amount", {milestone("A", 100000), json{{"label", "B"}, {"amountMinor", nullptr}, {"dueOn", nullptr}}},
       "Every milestone needs a name and a positive amount."},
      {"a negative amount", {milestone("A", 100001), milestone("B", -1)},
       "Every milestone needs a name and a positive amount."},
      {"thirds rounded down", {milestone("A", 33333), milestone("B", 33333), milestone("C", 33333)},
       "Milestone amounts must equal 1000.00."},
      {"too much", {milestone("A", 60000), milestone("B", 60000)}, "Milestone amounts must equal 1000.00."},
  };
  for (const auto& c : cases) {
    auto r = savePlan({{"expectedTermsVersion", version}, {"invoiceBy", "milestones"}, {"milestones", c.milestones}});
    EXPECT_EQ(r.status, 400) << c.what << ": " << r.raw.body;
    EXPECT_EQ(r.body["message"], c.message) << c.what;
  }
  // Every refused save above must leave the stored plan identical to what was read before.
  EXPECT_EQ(planOf(phaseScope_), before) << "a refused plan writes nothing";

  // 33334 + 33333 + 33333 = 100000, so this plan is accepted; positions count from zero, and a
  // missing due date reads back as null.
  auto saved = savePlan({{"expectedTermsVersion", version},
                         {"invoiceBy", "milestones"},
                         {"milestones", {milestone("Discovery", 33334, "2026-07-01"), milestone("Build", 33333),
                                         milestone("Launch", 33333, "2026-09-30")}}});
  ASSERT_EQ(saved.status, 200) << saved.raw.body;
  const json plan = planOf(phaseScope_);
  EXPECT_EQ(plan["termsVersion"], version) << "the same invoice-by keeps the terms";
  ASSERT_EQ(plan["components"].size(), 3u);
  EXPECT_EQ(plan["components"][0]["label"], "Discovery");
  EXPECT_EQ(plan["components"][0]["amountMinor"], 33334);
  EXPECT_EQ(plan["components"][0]["dueOn"], "2026-07-01");
  EXPECT_EQ(plan["components"][1]["dueOn"], nullptr);
  EXPECT_EQ(plan["components"][2]["position"], 2);
  // The PUT reply is the same document a later read of the plans returns.
  EXPECT_EQ(saved.body, plan);

  // Rows only belong to milestone plans.
  auto stray = savePlan({{"expectedTermsVersion", version}, {"invoiceBy", "upfront"},
                         {"milestones", {milestone("A", 100000)}}});
  EXPECT_EQ(stray.status, 400);
}

TEST_F(InvoicePlansTest, ReplacingKeepsUnchangedMilestonesAndRefusesStaleTermsAndLockedPlans) {
  ASSERT_EQ(price("fixed_fee", "milestones", 100000).status, 201);
  const std::int64_t v1 = planOf(phaseScope_)["termsVersion"];
  ASSERT_EQ(savePlan({{"expectedTermsVersion", v1}, {"invoiceBy", "milestones"},
                      {"milestones", {milestone("Design", 40000), milestone("Build", 60000)}}})
                .status,
            200);
  const json design = planOf(phaseScope_)["components"][0];
  // Design, at 40000, is marked ready before the replan.
  ASSERT_EQ(mark(design["id"]).status, 200);

  // Design stays achieved through a replan that keeps it, now second.
  auto replanned = savePlan({{"expectedTermsVersion", v1}, {"invoiceBy", "milestones"},
                             {"milestones", {milestone("Build", 30000), milestone("Design", 40000),
                                             milestone("Launch", 30000)}}});
  ASSERT_EQ(replanned.status, 200) << replanned.raw.body;
  const json comps = replanned.body["components"];
  EXPECT_EQ(comps[1]["id"], design["id"]);
  EXPECT_EQ(comps[1]["eligibilityState"], "eligible");
  EXPECT_EQ(comps[0]["eligibilityState"], "pending");

  // Another invoice-by is new terms: the version moves on and the old one is stale.
  auto upfront = savePlan({{"expectedTermsVersion", v1}, {"invoiceBy", "upfront"}, {"milestones", json::array()}});
  ASSERT_EQ(upfront.status, 200) << upfront.raw.body;
  EXPECT_EQ(upfront.body["termsVersion"], v1 + 1);
  EXPECT_EQ(upfront.body["invoiceBy"], "upfront");
  EXPECT_EQ(upfront.body["components"][0]["eligibilityState"], "eligible");
  const auto scopes = call("GET", "/api/projects/" + project_ + "/commercial-scopes", "", admin_).body;
  EXPECT_EQ(scopes[1]["effectiveTerms"]["invoiceBy"], "upfront");
  auto stale = savePlan({{"expectedTermsVersion", v1}, {"invoiceBy", "completion"}, {"milestones", json::array()}});
  EXPECT_EQ(stale.status, 409);
  EXPECT_EQ(stale.body["code"], "STALE_TERMS");

  // Once part of it is invoiced the plan stays as it is, whatever is saved.
  ASSERT_EQ(savePlan({{"expectedTermsVersion", v1 + 1}, {"invoiceBy", "milestones"},
                      {"milestones", {milestone("Design", 50000), milestone("Build", 50000)}}})
                .status,
            200);
  const json plan = planOf(phaseScope_);
  const std::string invoiced = plan["components"][0]["id"];
  // The status is written directly because the marking endpoint refuses to set invoiced, as
  // another test here shows.
  sql("UPDATE invoice_components SET eligibility_state = 'invoiced' WHERE id = '" + invoiced + "'");
  const json locked = planOf(phaseScope_);
  EXPECT_EQ(locked["locked"], true);
  // An invoiced part locks the plan: a replan is refused with PLAN_LOCKED, marking that part again
  // is refused, and even repricing the phase leaves the components as they were.
  auto refused = savePlan({{"expectedTermsVersion", locked["termsVersion"]}, {"invoiceBy", "milestones"},
                           {"milestones", {milestone("All", 100000)}}});
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.body["code"], "PLAN_LOCKED");
  EXPECT_EQ(mark(invoiced).status, 409);
  ASSERT_EQ(price("fixed_fee", "completion", 200000).status, 201);
  EXPECT_EQ(planOf(phaseScope_)["components"], locked["components"]);
}

TEST_F(InvoicePlansTest, ProjectEditsKeepTheRootsPlanAndAFeeChangeKeepsItsInvoiceBy) {
  const std::int64_t v1 = planOf(rootScope_)["termsVersion"];
  // 100000 + 150000 matches the root's 250000 fee, so this plan is accepted on the project root
  // scope.
  auto saved = savePlan({{"expectedTermsVersion", v1}, {"invoiceBy", "milestones"},
                         {"milestones", {milestone("Kick-off", 100000), milestone("Handover", 150000)}}},
                        "", rootScope_);
  ASSERT_EQ(saved.status, 200) << saved.raw.body;
  const json plan = planOf(rootScope_);
  // Editing only the project's name and notes must leave the root's plan unchanged down to its
  // components.
  ASSERT_EQ(call("PATCH", "/api/projects/" + project_, json{{"name", "Website 2"}, {"notes", "n"}}, admin_).status,
            200);
  EXPECT_EQ(planOf(rootScope_), plan);

  // A new fee is new terms; the plan stays by milestones, one of the whole new fee.
  ASSERT_EQ(call("PATCH", "/api/projects/" + project_, json{{"fee_minor", 300000}}, admin_).status, 200);
  const json repriced = planOf(rootScope_);
  EXPECT_EQ(repriced["invoiceBy"], "milestones");
  EXPECT_EQ(repriced["fixedFeeMinor"], 300000);
  ASSERT_EQ(repriced["components"].size(), 1u);
  EXPECT_EQ(repriced["components"][0]["amountMinor"], 300000);
}

TEST_F(InvoicePlansTest, MarkingMovesAPlannedPartToReadyOnlyForItsClientsWriters) {
  const std::string component = planOf(phaseScope_)["components"][0]["id"];
  ASSERT_EQ(planOf(phaseScope_)["components"][0]["eligibilityState"], "pending");

  // Through another client the component is not found; an unknown id and a user of the other
  // organisation, whether marking or reading plans, get the same 404.
  auto other = call("POST", "/api/clients", json{{"name", "Other"}}, manager_);
  EXPECT_EQ(mark(component, admin_, other.body["id"]).status, 404) << "another client's component";
  EXPECT_EQ(mark(newUuid()).status, 404);
  EXPECT_EQ(mark(component, member_).status, 403);
  const std::string outsider = signIn(w_.otherOrgUser).access;
  EXPECT_EQ(mark(component, outsider).status, 404);
  EXPECT_EQ(call("GET", "/api/projects/" + project_ + "/invoice-plans", "", outsider).status, 404);
  // Only eligible may be requested; asking for invoiced is refused and leaves the component
  // pending.
  auto bad = call("PATCH", "/api/clients/" + acme_ + "/commercial-invoice-components/" + component,
                  json{{"eligibilityState", "invoiced"}}, admin_);
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(planOf(phaseScope_)["components"][0]["eligibilityState"], "pending");

  // Marking is idempotent: the second call succeeds with the same state, and the manager of this
  // client may mark.
  for (int i = 0; i < 2; ++i) {  // marking twice changes nothing more
    auto r = mark(component, manager_);
    ASSERT_EQ(r.status, 200) << r.raw.body;
    EXPECT_EQ(r.body["eligibilityState"], "eligible");
  }
  EXPECT_EQ(planOf(phaseScope_)["components"][0]["eligibilityState"], "eligible");
}

TEST_F(InvoicePlansTest, ProjectManagersWriteMembersReadNoMoneyAndTheSwitchTurnsItAllOff) {
  const std::int64_t version = planOf(phaseScope_)["termsVersion"];
  const json body = {{"expectedTermsVersion", version}, {"invoiceBy", "upfront"}, {"milestones", json::array()}};
  // A plain member may not save, and an unknown scope is not found even for the admin.
  EXPECT_EQ(savePlan(body, member_).status, 403);
  EXPECT_EQ(savePlan(body, admin_, newUuid()).status, 404);

  // A member may read plans, but the fee and every component amount come back as null.
  const json seen = planOf(phaseScope_, member_);
  ASSERT_FALSE(seen.is_null());
  EXPECT_EQ(seen["fixedFeeMinor"], nullptr);
  EXPECT_EQ(seen["components"][0]["amountMinor"], nullptr);

  // Making the member a project manager on this project grants both the amounts and the right to
  // save.
  auto assigned = call("POST", "/api/projects/" + project_ + "/user-assignments",
                       json{{"user_id", w_.member.id}}, admin_);
  ASSERT_EQ(assigned.status, 201) << assigned.raw.body;
  ASSERT_EQ(call("PATCH", "/api/user-assignments/" + assigned.body["id"].get<std::string>(),
                 json{{"is_project_manager", true}}, admin_)
                .status,
            200);
  EXPECT_EQ(planOf(phaseScope_, member_)["fixedFeeMinor"], 500000);
  auto byPm = savePlan(body, member_);
  EXPECT_EQ(byPm.status, 200) << byPm.raw.body;

  // With the invoices feature off, reading, saving and marking are all refused with
  // FEATURE_DISABLED; marking an unknown id also answers this code, so the switch is checked
  // before the component is looked up.
  ASSERT_EQ(call("PATCH", "/api/orgs/me/features", json{{"features", {{"invoices", false}}}}, admin_).status, 200);
  auto read = call("GET", "/api/projects/" + project_ + "/invoice-plans", "", admin_);
  EXPECT_EQ(read.status, 403);
  EXPECT_EQ(read.body["code"], "FEATURE_DISABLED");
  EXPECT_EQ(savePlan(body, admin_).body["code"], "FEATURE_DISABLED");
  EXPECT_EQ(mark(newUuid()).body["code"], "FEATURE_DISABLED");
}

// Fixed fees priced before plans existed get their default plan from the
// migration's data step, once; other terms get none.
TEST_F(ServiceTest, ExistingFixedFeesGetTheirDefaultPlanOnce) {
  Project project;
  std::map<std::string, std::string> scopeOf;  // invoice-by -> scope id
  // Builds a client project directly in the store, skipping the API that would create plans along
  // with the terms.
  store_->write([&](Tx& tx) {
    const Client client{newUuid(), w_.orgA, "Acme", "EUR"};
    tx.work().insertClient(client);
    project.id = newUuid();
    project.orgId = w_.orgA;
    project.clientId = client.id;
    project.name = "Older";
    project.type = "tm";
    project.billBy = "none";
    tx.work().insertProject(project);
    // Scopes and terms written straight to the store, as before plans existed.
    const auto priced = [&](const std::string& name, const std::string& model, const std::string& invoiceBy,
                            OptInt fee) {
      CommercialScope s{newUuid(), w_.orgA, project.id, std::nullopt, name, "project_root", false, now_};
      if (!scopeOf.empty()) {
        s.phaseId = newUuid();
        tx.work().insertPhase({*s.phaseId, w_.orgA, name, static_cast<std::int64_t>(scopeOf.size()), std::nullopt});
        s.scopeKind = "phase";
      }
      tx.commercial().insertScope(s);
      CommercialTerms t;
      t.id = newUuid();
      t.scopeId = s.id;
      t.pricingModel = model;
      t.billBy = "none";
      t.invoiceBy = invoiceBy;
      t.fixedFeeMinor = fee;
      tx.commercial().insertTerms(t);
      scopeOf[invoiceBy] = s.id;
    };
    priced("Root", "fixed_fee", "upfront", 90000);
    priced("Milestones", "fixed_fee", "milestones", 80000);
    priced("No fee", "fixed_fee", "completion", std::nullopt);
    priced("Unbilled", "non_billable", "none", std::nullopt);
  });
  // A raw connection using the driver that matches the test database runs the backfill twice, each
  // in its own write transaction, to show a second run adds nothing.
  const auto raw = db_->postgres() ? sql::openPostgres(db_->target(), 1) : sql::openSqlite(db_->target(), 1);
  for (int run = 0; run < 2; ++run)
    raw->transact(sql::TxKind::Write, [](sql::Connection& c) { backfillInvoicePlans(c); });

  const std::string admin = signIn(w_.admin).access;
  const auto plans = call("GET", "/api/projects/" + project.id + "/invoice-plans", "", admin).body;
  // Only the upfront root and the milestones phase get plans; the fixed fee with no amount and the
  // non-billable terms get none, and the root's plan is listed first.
  ASSERT_EQ(plans.size(), 2u) << plans.dump();
  EXPECT_EQ(plans[0]["scopeId"], scopeOf["upfront"]);
  EXPECT_EQ(plans[0]["components"].size(), 1u);
  EXPECT_EQ(plans[0]["components"][0]["eligibilityState"], "eligible");
  EXPECT_EQ(plans[1]["scopeId"], scopeOf["milestones"]);
  // Existing milestone terms get a single milestone for the whole 80000 fee.
  ASSERT_EQ(plans[1]["components"].size(), 1u);
  EXPECT_EQ(plans[1]["components"][0]["componentKind"], "milestone");
  EXPECT_EQ(plans[1]["components"][0]["amountMinor"], 80000);
}

}  // namespace
}  // namespace velmora::testing
